/*
 * Builds a screen's layers and runs what happens on them: fades, scene changes, popups, input
 * blocking and the bottom strip kept free for the banner. BuildScreen wires the manager's
 * references first; Start then fades the screen in, and ChangeScene fades it out before loading
 * the next. Popups go from a registered layout to an inactive template, then to a copy that is
 * bound once and reused. The camera helpers at the end read the strip from the live manager.
 */
#include "game/ui/UIManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/input/Screen.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTweens.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/FlyRewardSpawner.h"
#include "game/ui/Palette.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {
constexpr int kFadeOrder = 300;  // the fade panel covers every layer
// The countdown works in steps of this length, so a timed block is rounded up to a multiple of it.
constexpr float kCountDownStep = 0.5f;
constexpr float kFirstFrameHold = 1.0f / 60.0f;
}  // namespace

void UIManager::Start() {
  isHideUI_ = false;
  if (objBlockInput) objBlockInput->SetActive(false);
  if (CanvasGroup* fade = fadePanel.get()) {
    // The panel has to be active to be seen; it is switched off again once clear, because its
    // image catches taps even at alpha 0.
    fade->node()->SetActive(true);
    fade->alpha = 1;
    Ref<CanvasGroup> ref(fade);
    // Fully up for the screen's first frame: that frame is only the fade's colour (and cheap to draw).
    tween::FadeTo(fade, 0, timeFadeIn).SetDelay(kFirstFrameHold).OnComplete([ref] {
      if (ref) ref->node()->SetActive(false);
    });
  }
}

float UIManager::BannerRoomFor(ui::Scene scene) {
  // Tested before the override, so these two screens keep no room even when a tool sets a banner
  // height.
  if (scene == ui::Scene::EndLevel || scene == ui::Scene::EndLevelChallenge) return 0;
  // An override of 0 counts as set and means no room; only a negative one asks the advertising
  // facade.
  return bannerRoomOverride >= 0 ? bannerRoomOverride : AdsManager::BannerRoom();
}

void UIManager::ApplyBannerRoom() {
  const float room = BannerRoomFor(scene_);
  for (Canvas* c : {canvasForm.get(), canvasPopup.get(), canvasBlock.get()})
    if (c) c->bottomInset = room;
}

// Repeated each frame, so a banner height that changes while the screen is up reaches the layers
// without a reload.
void UIManager::Update() { ApplyBannerRoom(); }

bool UIManager::PopupShown() const {
  if (popupNoInternet && popupNoInternet->activeSelf()) return true;
  for (const Canvas* layer : {canvasPopup.get(), canvasBlock.get()}) {
    if (!layer) continue;
    // Only direct children of the two layers count. Templates hang under the manager's own node,
    // so they are never mistaken for an open popup.
    const Node* n = layer->node();
    for (size_t i = 0; i < n->childCount(); ++i)
      if (n->child(i)->activeSelf() && n->child(i)->GetComponent<PopupBase>()) return true;
  }
  return false;
}

void UIManager::RemapRefs(const CloneMap& m) {
  for (auto* r : {&objBlockInput, &popupNoInternet}) m.Remap(*r);
}

void UIManager::ChangeScene(ui::Scene scene) {
  // Icons still in the air are credited before the change stops their flights.
  if (auto* spawner = dynamic_cast<FlyRewardSpawner*>(rewardSpawner.get())) spawner->CompleteFlights();
  // Must come before the fade below is started, or it would stop that too. It also ends a fade-in
  // still running, whose completion would switch the panel off in mid-change.
  tween::KillAll();
  CanvasGroup* fade = fadePanel.get();
  // Captures the scene by value, since it runs after ChangeScene has returned when there is a
  // fade.
  auto load = [scene] {
    AdsManager::HideSmoothInter();
    SceneManager::LoadScene(ui::SceneName(scene));
    // The same two screens for which BannerRoomFor returns 0: they show the medium rectangle in
    // place of the banner.
    if (scene == ui::Scene::EndLevel || scene == ui::Scene::EndLevelChallenge) {
      AdsManager::HideBanner();
      AdsManager::ShowMREC();
    } else {
      AdsManager::ShowBanner();
      AdsManager::HideMREC();
    }
  };
  // Without a fade panel the load happens at once.
  if (!fade) {
    load();
    return;
  }
  fade->node()->SetActive(true);
  // Starts clear and, being active, takes the taps from here on, so no button is pressed during
  // the fade.
  fade->alpha = 0;
  tween::FadeTo(fade, 1, timeFadeOut).OnComplete(load);
}

PopupBase* UIManager::PopupTemplate(ui::PopupType type) {
  const size_t i = static_cast<size_t>(type);
  // The type is used as an index, so a value beyond the list gives null instead of a read past its
  // end.
  if (i >= listPopupReference.size()) return nullptr;
  if (listPopupReference[i]) return listPopupReference[i].get();
  const UiScreens::Entry* e = UiScreens::Popup(type);
  const UiLayoutDoc* doc = e ? UiLayouts::Get(e->layout) : nullptr;
  if (!doc) return nullptr;
  // One inactive parent holds all templates and is made on first need, here or in ShowFrom. Being
  // inactive, it keeps them hidden whatever their own active flag says.
  if (!templates_) {
    templates_ = Ref<Node>(CreateUiNode("PopupTemplates", node()));
    templates_->SetActive(false);
  }
  Node* root = UiLayouts::Build(*doc, templates_.get());
  auto* p = static_cast<PopupBase*>(e->attach(root));
  listPopupReference[i] = Ref<PopupBase>(p);
  return p;
}

PopupBase* UIManager::ShowFrom(Ref<PopupBase>& cacheSlot, Ref<PopupBase>& templSlot, const UiScreens::Entry* entry,
                               const std::string& traceName, bool isInBlock) {
  // All building happens on the first showing only. Later calls reuse the copy in the layer it was
  // first put in, so isInBlock has no effect on them.
  if (!cacheSlot) {
    if (!templSlot && entry) {
      if (const UiLayoutDoc* doc = UiLayouts::Get(entry->layout)) {
        if (!templates_) {
          templates_ = Ref<Node>(CreateUiNode("PopupTemplates", node()));
          templates_->SetActive(false);
        }
        templSlot = Ref<PopupBase>(static_cast<PopupBase*>(entry->attach(UiLayouts::Build(*doc, templates_.get()))));
      }
    }
    // Reached when the popup has neither a ready template nor a registered entry with a layout;
    // callers must expect null.
    if (!templSlot) {
      spdlog::error("UIManager: no popup \"{}\" on this screen", traceName);
      return nullptr;
    }
    Canvas* layer = isInBlock ? canvasBlock.get() : canvasPopup.get();
    if (!layer) return nullptr;
    PopupBase* copy = Instantiate(*templSlot, layer->node());
    // Kept hidden while it is being set up; Show below comes after Bind.
    copy->node()->SetActive(false);
    copy->traceName = traceName;
    copy->rectTransform = Ref<RectTransform>(GetRect(copy->node()));
    copy->rectTransform->anchoredPosition = {0, 0};
    const UiLayoutDoc* doc = entry ? UiLayouts::Get(entry->layout) : nullptr;
    // Bind runs on the copy and not on the template, so the references and click handlers belong
    // to the nodes that are shown. Without a layout the binder gets no data root.
    UiBinder binder(copy->node(), traceName, doc ? &doc->root : nullptr);
    copy->Bind(binder);
    cacheSlot = Ref<PopupBase>(copy);
  }
  PopupBase* p = cacheSlot.get();
  // The popup opened last goes on top of the others in its layer, also when it comes from the
  // cache.
  p->node()->SetAsLastSibling();
  p->Show();
  return p;
}

PopupBase* UIManager::ShowPopup(ui::PopupType type, bool isInBlock) {
  const size_t i = static_cast<size_t>(type);
  if (i >= listPopupCache.size() || i >= listPopupReference.size()) {
    spdlog::error("UIManager: no popup slot for type {}", static_cast<int>(type));
    return nullptr;
  }
  return ShowFrom(listPopupCache[i], listPopupReference[i], UiScreens::Popup(type), ui::PopupTypeName(type), isInBlock);
}

PopupBase* UIManager::ShowPopup(const std::string& name, bool isInBlock) {
  // Finds the slot for this name or appends an empty one, so a first request always has somewhere
  // to store its result.
  auto slot = [&](auto& v) -> Ref<PopupBase>& {
    for (auto& [n, r] : v)
      if (n == name) return r;
    v.push_back({name, {}});
    return v.back().second;
  };
  // Appending can move a vector's elements, but the two slots lie in different vectors, so the
  // second lookup leaves this reference valid.
  Ref<PopupBase>& templ = slot(namedTemplates_);
  return ShowFrom(slot(namedCache_), templ, UiScreens::NamedPopup(name), name, isInBlock);
}

void UIManager::BlockInput(bool isBlock) {
  isBlockInput = isBlock;
  // Blocking takes effect at once. Unblocking while a timed block still runs only clears the flag,
  // and CountDown lowers the blocker when the time is up.
  if ((isBlock || timeBlockInput <= 0) && objBlockInput) objBlockInput->SetActive(isBlock);
}

void UIManager::BlockInput(float second) {
  if (objBlockInput) objBlockInput->SetActive(true);
  // The longer of the two times is kept, not their sum: 2 s asked for while 0.5 s is left gives 2
  // s.
  timeBlockInput = std::max(timeBlockInput, second);
  StartRoutine(this, CountDown());
}

Routine UIManager::CountDown() {
  // Each call runs its own chain, so overlapping blocks drain the time faster.
  while (true) {
    co_await WaitSeconds{kCountDownStep};
    // For a single block of 1.2 s the rest goes 0.7, 0.2, -0.3, so input returns after 1.5 s.
    timeBlockInput -= kCountDownStep;
    if (timeBlockInput > 0) continue;
    timeBlockInput = 0;
    // A block set through BlockInput(true) outlasts the timer and stays until it is lifted by
    // BlockInput(false).
    if (!isBlockInput && objBlockInput) objBlockInput->SetActive(false);
    co_return;
  }
}

void UIManager::UpdateCurrencyUI(float time) {
  if (coinUI) coinUI->ChangeAmount(time, true);
  if (diamondUI) diamondUI->ChangeAmount(time, true);
}

void UIManager::OpenPopupNointernet() {
  if (popupNoInternet) popupNoInternet->SetActive(true);
}

void UIManager::ClosePopupNoInternet() {
  if (SoundManager::Exists()) SoundManager::instance->ClickButton();
  if (popupNoInternet) popupNoInternet->SetActive(false);
}

void UIManager::HideUI() {
  // Works as a toggle: the first call sets the three layers to alpha 0, the next one back to 1.
  // The fade panel has its own canvas and is not touched.
  const float a = isHideUI_ ? 1.0f : 0.0f;
  for (CanvasGroup* g : {cgForm.get(), cgBlock.get(), cgPopup.get()})
    if (g) g->alpha = a;
  isHideUI_ = !isHideUI_;
}

void UIManager::RemoveCurrentLevelPanel() {
  if (formChallenge)
    formChallenge->CurrentLevelPanelAnimation();
  else if (formGame)
    formGame->RemoveCurrentLevelPanel();
}

float BottomInsetShare() {
  if (!UIManager::Exists() || !UIManager::instance->canvasForm) return 0;
  const float room = UIManager::instance->canvasForm->bottomInset;
  if (room <= 0) return 0;
  // The inset is in canvas units, so it is divided by the canvas height and not by the pixel
  // height.
  const float h = CanvasSizeExpand(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())).y;
  // The cap of 0.5 also keeps the divisor in FrameAboveBottomInset at 0.5 or more.
  return std::clamp(room / h, 0.0f, 0.5f);
}

void FrameAboveBottomInset(Camera2D& camera, Vec2 framedCentre, float framedSize) {
  // The view grows so that the part above the strip still spans the framed height. With size 5 and
  // a share of 0.2, drawn is 6.25 and the centre moves down by 1.25: the top edge stays at +5, and
  // the strip covers the lowest 2.5 of 12.5 units.
  const float drawn = framedSize / (1 - BottomInsetShare());
  camera.position = {framedCentre.x, framedCentre.y + framedSize - drawn};
  camera.orthographicSize = drawn;
}

UIManager* BuildScreen(ui::Scene scene, bool withForm) {
  Node* root = CreateNode("UI");
  UiLayers layers = CreateUiLayers(root);
  auto* m = root->AddComponent<UIManager>();
  // Has to be set before ApplyBannerRoom, which picks the room by scene.
  m->scene_ = scene;
  m->canvasForm = Ref<Canvas>(layers.screens);
  m->canvasPopup = Ref<Canvas>(layers.popups);
  m->canvasBlock = Ref<Canvas>(layers.block);
  m->cgForm = Ref<CanvasGroup>(layers.screensGroup);
  m->cgPopup = Ref<CanvasGroup>(layers.popupsGroup);
  m->cgBlock = Ref<CanvasGroup>(layers.blockGroup);
  m->ApplyBannerRoom();  // the first layout pass already keeps the room
  const UiTheme& theme = UiTheme::Current();

  // The blocker swallows every touch while it is up.
  Node* blocker = CreateUiNode("BlockInput", layers.block->node());
  GetRect(blocker)->Stretch();
  blocker->AddComponent<InputBlocker>();
  blocker->SetActive(false);
  m->objBlockInput = Ref<Node>(blocker);

  if (const UiLayoutDoc* doc = UiLayouts::Get("popup_no_internet")) {
    Node* notice = UiLayouts::Build(*doc, layers.block->node());
    notice->SetActive(false);
    m->popupNoInternet = Ref<Node>(notice);
    if (Node* close = notice->Find("Panel/ButtonClose"))
      if (auto* b = close->GetComponent<Button>()) b->onClick.AddListener(m, [m] { m->ClosePopupNoInternet(); });
  }

  // The screen itself.
  if (const UiScreens::Entry* e = withForm ? UiScreens::Form(scene) : nullptr) {
    if (const UiLayoutDoc* doc = UiLayouts::Get(e->layout)) {
      Node* n = UiLayouts::Build(*doc, layers.screens->node());
      // Inactive counters are included. Any currency other than Diamond lands in coinUI, and if a
      // layout has several of one kind the last one found is kept.
      for (CurrencyUI* c : n->GetComponentsInChildren<CurrencyUI>(true))
        (c->currency == Currency::Diamond ? m->diamondUI : m->coinUI) = Ref<CurrencyUI>(c);
      auto* form = static_cast<FormBase*>(e->attach(n));
      m->form = Ref<FormBase>(form);
      switch (scene) {
        case ui::Scene::Loading:
          m->formLoading = m->form;
          break;
        case ui::Scene::Home:
          m->formHome = m->form;
          break;
        case ui::Scene::GameUI:
          m->formGame = m->form;
          break;
        case ui::Scene::BuildCastle:
          m->formBuildCastle = m->form;
          break;
        case ui::Scene::Challenge:
          m->formChallenge = m->form;
          break;
        default:
          break;
      }
      // Binding comes after the manager's form and counter references are set, so a form can
      // already find them there.
      UiBinder binder(n, e->layout, &doc->root);
      form->Bind(binder);
    }
  }

  // The fade panel, over everything.
  Canvas* fadeCanvas = CreateCanvas("CanvasFade", kFadeOrder, root);
  Node* fade = CreateUiNode("FadePanel", fadeCanvas->node());
  GetRect(fade)->Stretch();
  auto* img = fade->AddComponent<Image>();
  // The theme's "fade" colour is optional; kInk stands in when the palette has none.
  img->color = theme.palette.count("fade") ? theme.Palette("fade") : kInk;
  img->raycastTarget = true;  // no taps during a fade
  m->fadePanel = Ref<CanvasGroup>(fade->AddComponent<CanvasGroup>());
  // Up from the first frame: nothing is tapped before the screen has faded in.
  m->fadePanel->alpha = 1;
  return m;
}

}  // namespace tb
