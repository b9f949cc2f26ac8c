// Screens and popups on top of the layouts. A screen class derives from
// FormBase, a popup class from PopupBase; each names its layout and binds its
// fields to nodes by path in Bind(). The same Bind runs at start-up against the
// parsed layout (a missing node stops start-up with exit status 2) and on the
// built tree (where it fills the fields and hooks up the buttons).
//
// Adding a screen: a layout assets/ui/<name>.json, a class with Bind(), and one
// UiScreens::RegisterForm<FormX>(ui::Scene::X, "<name>") (see RegisterUiScreens).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace tb {

class Button;
struct UiNodeSpec;

namespace ui {

/// Screens; each value's name is also the name of the scene that is loaded.
enum class Scene {
  Loading = 0,
  Home = 1,
  GameUI = 2,
  BuildCastle = 3,
  EndLevel = 4,
  Challenge = 5,
  EndLevelChallenge = 6
};
constexpr int kSceneCount = 7;
/// Popups; the index into a screen's popup lists.
enum class PopupType {
  ChooseWeapon = 0,
  DailyReward = 1,
  IdleReward = 2,
  LuckySpin = 3,
  Settings = 4,
  Shop = 5,
  ChooseWeaponChallenge = 6
};
constexpr int kPopupTypeCount = 7;

const char* SceneName(Scene s);
const char* PopupTypeName(PopupType p);

}  // namespace ui

/// Resolves node paths for a screen: against a parsed layout at start-up (check mode,
/// nothing is filled) or against the built tree (live mode).
class UiBinder {
 public:
  /// Live: paths are looked up under root; layout gives Data().
  UiBinder(Node* root, std::string owner, const UiNodeSpec* layout = nullptr);
  /// Check: paths are looked up in the parsed layout; problems name the file.
  UiBinder(const UiNodeSpec& spec, std::string file, std::string owner);

  bool checking() const { return spec_ != nullptr; }
  /// Whether a path exists, without complaining (optional nodes).
  bool Has(std::string_view path) const;
  /// The node at a path ("" is the root); null (and an error) when missing.
  Node* Find(std::string_view path);
  /// The node's component T; in check mode only the node is checked.
  template <class T>
  void Bind(Ref<T>& field, std::string_view path) {
    Node* n = Find(path);
    if (!n || checking()) return;
    T* c = n->GetComponent<T>();
    if (!c) {
      Fail(path, "lacks the component the screen binds");
      return;
    }
    field = Ref<T>(c);
  }
  void Bind(Ref<Node>& field, std::string_view path) {
    if (Node* n = Find(path)) field = Ref<Node>(n);
  }
  /// Hooks a button's clicks to fn (the vibration pulse and click sound come first).
  void OnClick(std::string_view path, const Object* owner, std::function<void()> fn);
  /// The root's "data" object ({} when absent): scene data such as durations and curves.
  const nlohmann::json& Data() const;

  /// A problem with the root's "data" (key: its member).
  void DataError(const std::string& key, const std::string& why);

  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void Fail(std::string_view path, const std::string& why);
  Node* root_ = nullptr;
  const UiNodeSpec* spec_ = nullptr;
  std::string file_, owner_;
  const UiNodeSpec* layout_ = nullptr;
  std::vector<std::string> errors_;
  Node dummy_{"check"};
};

/// Base of every full screen.
class FormBase : public Component {
 public:
  FormBase() = default;
  FormBase(const FormBase& o) : Component(o) {}
  /// Resolves the screen's nodes; runs once on the built tree.
  virtual void Bind(UiBinder&) {}
  void Awake() override;
  /// The challenge screen's current-level panel animation; the main-game screen's removal (nothing).
  virtual void CurrentLevelPanelAnimation() {}
  virtual void RemoveCurrentLevelPanel() {}
};

/// Base of every popup: Show, FadeInAnimation and Close.
class PopupBase : public Component {
 public:
  PopupBase() = default;
  PopupBase(const PopupBase& o) : Component(o) {}
  Ref<RectTransform> rectTransform;
  /// Scales in and out; may be absent (the popup then closes at once).
  Ref<RectTransform> panelTransform;
  bool isShowing = false;
  /// The popup type it was opened as, for the trace.
  std::string traceName;

  virtual void Bind(UiBinder&) {}
  virtual void Show();
  virtual void FadeInAnimation();
  virtual void Close();
  void RemapRefs(const CloneMap& m) override;
};

/// Pops a panel in when its node is shown and out when it is hidden.
class PopupEffect : public Component {
  TB_COMPONENT(PopupEffect)
 public:
  Ref<RectTransform> panelTransform;
  void OnEnable() override;
  /// Hides the node after the panel's pop-out (the engine's OnDisable comes too late to animate).
  void Hide();
  void RemapRefs(const CloneMap& m) override;
};

/// The screens and popups the game knows, with their layouts.
class UiScreens {
 public:
  struct Entry {
    std::string layout;
    std::function<Component*(Node*)> attach;
    /// Runs Bind in check mode on a scratch instance.
    std::function<std::vector<std::string>(const UiNodeSpec&, const std::string& file)> check;
  };
  template <class T>
  static void RegisterForm(ui::Scene s, std::string layout) {
    Forms()[static_cast<size_t>(s)] = MakeEntry<T>(std::move(layout));
  }
  template <class T>
  static void RegisterPopup(ui::PopupType p, std::string layout) {
    Popups()[static_cast<size_t>(p)] = MakeEntry<T>(std::move(layout));
  }
  /// Extra popups by name (offers, notices) outside the PopupType list; a second registration of a
  /// name replaces the first.
  template <class T>
  static void RegisterNamedPopup(const std::string& name, std::string layout) {
    Entry e = MakeEntry<T>(std::move(layout));
    for (auto& [n, old] : Named())
      if (n == name) {
        old = std::move(e);
        return;
      }
    Named().push_back({name, std::move(e)});
  }
  /// Forgets a named popup (one registered for a while, as a test's own popup is).
  static void UnregisterNamedPopup(std::string_view name);
  static const Entry* Form(ui::Scene s);
  static const Entry* Popup(ui::PopupType p);
  static const Entry* NamedPopup(std::string_view name);
  /// Every registered entry with a label ("FormHome" style names are the layouts').
  static std::vector<std::pair<std::string, const Entry*>> All();

 private:
  template <class T>
  static Entry MakeEntry(std::string layout) {
    Entry e;
    e.layout = layout;
    e.attach = [](Node* n) -> Component* { return n->AddComponent<T>(); };
    e.check = [layout](const UiNodeSpec& spec, const std::string& file) {
      T scratch;
      UiBinder b(spec, file, layout);
      scratch.Bind(b);
      return b.errors();
    };
    return e;
  }
  static std::vector<Entry>& Forms();
  static std::vector<Entry>& Popups();
  static std::vector<std::pair<std::string, Entry>>& Named();
};

/// Registers the game's screens and popups and its own widget types (idempotent).
void RegisterUiScreens();
/// Loads the theme and the layouts and checks every registered binding.
bool LoadUiContent(const std::string& assetsDir, std::vector<std::string>& errors);

}  // namespace tb
