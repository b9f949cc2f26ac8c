/*
 * Keeps the registry of screens and popups, binds their code to layout nodes, runs the popups'
 * show and close animations, and loads the UI data at start-up. UiBinder serves two modes with the
 * same calls: over a parsed spec it only collects problems, over a built tree it returns real
 * nodes. LoadUiContent ties these together by registering the screens, reading theme and layouts,
 * and running every entry's check against its layout. Registry lookups return pointers into static
 * tables, which the callers do not own.
 */
#include "game/ui/UiScreen.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Node.h"
#include "engine/core/Trace.h"
#include "engine/ui/Selectable.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiIcons.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace ui {

// The table follows the enum's order, so a new scene needs its name at the matching position.
// These names are also the labels that All() reports.
const char* SceneName(Scene s) {
  static const char* names[] = {"Loading",  "Home",      "GameUI",           "BuildCastle",
                                "EndLevel", "Challenge", "EndLevelChallenge"};
  const int i = static_cast<int>(s);
  return i >= 0 && i < kSceneCount ? names[i] : "?";
}

// Same rule as SceneName: position in the table equals the enum value, and a value out of range
// gives "?".
const char* PopupTypeName(PopupType p) {
  static const char* names[] = {"ChooseWeapon", "DailyReward", "IdleReward",           "LuckySpin",
                                "Settings",     "Shop",        "ChooseWeaponChallenge"};
  const int i = static_cast<int>(p);
  return i >= 0 && i < kPopupTypeCount ? names[i] : "?";
}

}  // namespace ui

// ------------------------------------------------------------------ binder

UiBinder::UiBinder(Node* root, std::string owner, const UiNodeSpec* layout)
    : root_(root), owner_(std::move(owner)), layout_(layout) {}
// Keeps pointers to the caller's spec, which must therefore outlive the binder. layout_ points to
// the same spec, so Data() works here as it does over a built tree.
UiBinder::UiBinder(const UiNodeSpec& spec, std::string file, std::string owner)
    : spec_(&spec), file_(std::move(file)), owner_(std::move(owner)), layout_(&spec) {}

// While checking, the problem is collected with its JSON pointer; otherwise it is only logged and,
// unlike in Fail, not added to errors_.
void UiBinder::DataError(const std::string& key, const std::string& why) {
  if (checking())
    errors_.push_back(file_ + ": " + spec_->pointer + "/data/" + key + ": " + why);
  else
    spdlog::error("{}: data {}: {}", owner_, key, why);
}

// The root node's JSON pointer is the empty string, which is shown as "/" to keep the message
// readable. Fail only records; callers on a built tree log the message themselves.
void UiBinder::Fail(std::string_view path, const std::string& why) {
  std::string msg = "\"" + std::string(path) + "\" " + why;
  if (checking())
    errors_.push_back(file_ + ": " + (spec_->pointer.empty() ? "/" : spec_->pointer) + ": node " + msg);
  else
    errors_.push_back(owner_ + ": node " + msg);
}

// An empty path means the root. Suits optional nodes, since a missing one records no error.
bool UiBinder::Has(std::string_view path) const {
  if (checking()) return spec_->Find(path) != nullptr;
  return path.empty() ? root_ != nullptr : root_ && root_->Find(path);
}

// While checking, every path that exists yields the same dummy node, so binding code must not draw
// conclusions from its contents.
Node* UiBinder::Find(std::string_view path) {
  if (checking()) {
    if (spec_->Find(path)) return &dummy_;
    Fail(path, "is missing (the screen binds it)");
    return nullptr;
  }
  Node* n = path.empty() ? root_ : (root_ ? root_->Find(path) : nullptr);
  if (!n) {
    Fail(path, "is missing (the screen binds it)");
    // Relies on Fail having just added the message, so nothing may be pushed in between.
    spdlog::error("{}", errors_.back());
  }
  return n;
}

void UiBinder::OnClick(std::string_view path, const Object* owner, std::function<void()> fn) {
  Node* n = Find(path);
  // A check stops once the node is known to exist: the dummy cannot tell whether the real node
  // would have a Button.
  if (!n || checking()) return;
  auto* b = n->GetComponent<Button>();
  if (!b) {
    Fail(path, "is not a button");
    spdlog::error("{}", errors_.back());
    return;
  }
  b->onClick.AddListener(owner, std::move(fn));
}

// The key is tested first because operator[] on a const JSON object must not be given a missing
// key. The fallback is static, so the returned reference stays valid.
const nlohmann::json& UiBinder::Data() const {
  static const nlohmann::json empty = nlohmann::json::object();
  return layout_ && layout_->fields.contains("data") ? layout_->fields["data"] : empty;
}

// ------------------------------------------------------------------ forms and popups

void FormBase::Awake() {
  UIManager* m = UIManager::Exists() ? UIManager::instance : nullptr;
  if (!m) return;
  if (m->coinUI) m->coinUI->node()->SetActive(true);
  if (m->diamondUI) m->diamondUI->node()->SetActive(true);
}

// isShowing is set before the node is activated, so code that runs on activation already sees the
// popup as showing.
void PopupBase::Show() {
  isShowing = true;
  node()->SetActive(true);
  if (SoundManager::Exists()) SoundManager::instance->ClickPopup();
  Trace::Event("popup", {{"name", traceName.empty() ? node()->name : traceName}, {"action", "show"}});
  FadeInAnimation();
}

// Starts from zero because the tween runs from the current scale to 1; OutBack swings a little
// past full size before settling. Without a panel the popup simply appears.
void PopupBase::FadeInAnimation() {
  if (!panelTransform) return;
  Node* panel = panelTransform->node();
  panel->SetLocalScale({0, 0, 1});
  tween::Scale(panel, 1.0f, 0.8f).SetEase(tween::Ease::OutBack).SetLink(panel);
}

// isShowing drops at once, but with a panel the node stays active until the shrink has finished.
void PopupBase::Close() {
  if (SoundManager::Exists()) SoundManager::instance->ClickButton();
  Trace::Event("popup", {{"name", traceName.empty() ? node()->name : traceName}, {"action", "close"}});
  isShowing = false;
  if (panelTransform) {
    Node* panel = panelTransform->node();
    tween::Scale(panel, 0.0f, 0.2f)
        .SetEase(tween::Ease::Linear)
        .SetLink(panel)
        .OnComplete([self = Ref<PopupBase>(this)] {
          // The popup may be gone or shown again by the time the tween ends; deactivating it then
          // would hide a popup that was just reopened.
          if (self && !self->isShowing) self->node()->SetActive(false);
        });
  } else {
    node()->SetActive(false);
  }
}

void PopupBase::RemapRefs(const CloneMap& m) {
  m.Remap(rectTransform);
  m.Remap(panelTransform);
}

// Runs on each enabling, so activating the node is enough to play the effect. Without a panel
// there is no sound or vibration either.
void PopupEffect::OnEnable() {
  if (!panelTransform) return;
  if (SoundManager::Exists()) SoundManager::instance->ClickPopup();
  vibration::Vibrate();
  Node* panel = panelTransform->node();
  panel->SetLocalScale({0, 0, 1});
  tween::Scale(panel, 1.0f, 1.0f).SetEase(tween::Ease::OutBack).SetLink(panel);
}

void PopupEffect::Hide() {
  if (!panelTransform) {
    node()->SetActive(false);
    return;
  }
  Node* panel = panelTransform->node();
  // The callback holds a Ref to the node and tests it, since the node may be destroyed during the
  // shrink.
  tween::Scale(panel, 0.0f, 0.2f).SetEase(tween::Ease::Linear).SetLink(panel).OnComplete([self = Ref<Node>(node())] {
    if (self) self->SetActive(false);
  });
}

void PopupEffect::RemapRefs(const CloneMap& m) { m.Remap(panelTransform); }

// ------------------------------------------------------------------ registry

std::vector<UiScreens::Entry>& UiScreens::Forms() {
  // One slot per scene from the start, so the enum value is the index. A slot whose attach is
  // empty counts as unregistered.
  static std::vector<Entry> v(ui::kSceneCount);
  return v;
}
std::vector<UiScreens::Entry>& UiScreens::Popups() {
  static std::vector<Entry> v(ui::kPopupTypeCount);
  return v;
}
std::vector<std::pair<std::string, UiScreens::Entry>>& UiScreens::Named() {
  // Lookups return addresses inside this vector, so adding or removing a named popup can
  // invalidate pointers obtained earlier.
  static std::vector<std::pair<std::string, Entry>> v;
  return v;
}

// A negative value turns into a huge size_t and fails the range test, so one comparison covers
// both ends.
const UiScreens::Entry* UiScreens::Form(ui::Scene s) {
  const size_t i = static_cast<size_t>(s);
  return i < Forms().size() && Forms()[i].attach ? &Forms()[i] : nullptr;
}
const UiScreens::Entry* UiScreens::Popup(ui::PopupType p) {
  const size_t i = static_cast<size_t>(p);
  return i < Popups().size() && Popups()[i].attach ? &Popups()[i] : nullptr;
}
void UiScreens::UnregisterNamedPopup(std::string_view name) {
  auto& named = Named();
  named.erase(std::remove_if(named.begin(), named.end(), [name](const auto& entry) { return entry.first == name; }),
              named.end());
}

const UiScreens::Entry* UiScreens::NamedPopup(std::string_view name) {
  for (auto& [n, e] : Named())
    if (n == name) return &e;
  return nullptr;
}

// Screens come first, then popup types, then named popups; empty slots are left out. Use the
// pointers before the named list changes again.
std::vector<std::pair<std::string, const UiScreens::Entry*>> UiScreens::All() {
  std::vector<std::pair<std::string, const Entry*>> out;
  for (int i = 0; i < ui::kSceneCount; ++i)
    if (const Entry* e = Form(static_cast<ui::Scene>(i))) out.push_back({ui::SceneName(static_cast<ui::Scene>(i)), e});
  for (int i = 0; i < ui::kPopupTypeCount; ++i)
    if (const Entry* e = Popup(static_cast<ui::PopupType>(i)))
      out.push_back({ui::PopupTypeName(static_cast<ui::PopupType>(i)), e});
  for (auto& [n, e] : Named()) out.push_back({n, &e});
  return out;
}

bool ReadUiFile(const std::string& path, std::string& out, std::vector<std::string>& errors);

// The order matters: layouts are parsed against the theme, and the bindings need both the
// registered screens and the layouts. If the theme cannot be read or parsed, the function returns
// before replacing the current theme and layouts.
bool LoadUiContent(const std::string& assetsDir, std::vector<std::string>& errors) {
  namespace fs = std::filesystem;
  RegisterUiScreens();
  RegisterUiIcons();
  // The caller's list may already hold messages; only those added from here on decide the result.
  const size_t before = errors.size();
  const fs::path dir = fs::path(assetsDir) / "ui";
  const std::string themeFile = (dir / "theme.json").string();
  std::string text;
  if (!ReadUiFile(themeFile, text, errors)) return false;
  std::optional<UiTheme> theme = UiTheme::Parse(text, themeFile, errors);
  if (!theme) return false;
  UiTheme::SetCurrent(*theme);
  UiLayouts::Clear();
  std::vector<fs::path> files;
  // With the error code, a directory that cannot be opened gives an empty loop instead of an
  // exception, and the screens' layouts then turn up as not loaded below.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json" && e.path().filename() != "theme.json") files.push_back(e.path());
  // Directory order is unspecified; sorting keeps the messages in the same order on each run.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    if (!ReadUiFile(f.string(), text, errors)) continue;
    if (auto doc = UiLayouts::Parse(text, f.string(), f.stem().string(), UiTheme::Current(), errors))
      UiLayouts::Add(std::move(*doc), std::move(text));
  }
  for (const auto& [label, entry] : UiScreens::All()) {
    const UiLayoutDoc* doc = UiLayouts::Get(entry->layout);
    if (!doc) {
      const std::string file = (dir / (entry->layout + ".json")).string();
      // A file that failed to parse has already said why.
      if (!fs::exists(file)) errors.push_back(file + ": /: missing (the " + label + " screen's layout)");
      continue;
    }
    for (std::string& e : entry->check(doc->root, doc->file)) errors.push_back(std::move(e));
  }
  // Checked: the trees go until a screen asks for one (a battle builds a handful of them).
  UiLayouts::ForgetParsed();
  return errors.size() == before;
}

}  // namespace tb
