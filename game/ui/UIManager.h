// The screen and popup manager: one per screen. It switches screens with a
// fade (and the banner / medium-rectangle swap of the advertising facade),
// opens popups from a per-screen cache of copies of inactive templates, blocks
// input, refreshes the currency counters, shows the no-internet notice and can
// hide the UI. BuildScreen() assembles a screen's scene: the three layers, the
// fade panel, the blocker, the screen's layout with its FormBase and the
// manager itself.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/render/Camera2D.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "game/ui/UiScreen.h"

namespace tb {

class CurrencyUI;

class UIManager : public SingletonBehaviour<UIManager> {
  TB_COMPONENT(UIManager)
 public:
  bool isBlockInput = false;
  float timeBlockInput = 0;
  Ref<Node> objBlockInput;
  Ref<Canvas> canvasForm, canvasPopup, canvasBlock;
  Ref<CanvasGroup> cgForm, cgPopup, cgBlock;
  Ref<Component> rewardSpawner;  // the screen's flying-reward effect, when it has one
  Ref<CurrencyUI> coinUI, diamondUI;
  Ref<CanvasGroup> fadePanel;
  float timeFadeOut = 0.3f, timeFadeIn = 0.3f;
  Ref<FormBase> formLoading, formHome, formGame, formBuildCastle, formChallenge;
  /// The screen of this scene, whichever it is.
  Ref<FormBase> form;
  /// Popup templates (index = PopupType), made inactive on first use; copies go in the cache.
  std::vector<Ref<PopupBase>> listPopupReference = std::vector<Ref<PopupBase>>(ui::kPopupTypeCount);
  std::vector<Ref<PopupBase>> listPopupCache = std::vector<Ref<PopupBase>>(ui::kPopupTypeCount);
  Ref<Node> popupNoInternet;

  /// Tools that show screens without the advertising services (ui check) lay them out as with a
  /// banner of this height; below 0 the advertising facade decides.
  static inline float bannerRoomOverride = -1;
  /// Room the screen keeps clear at its bottom edge: the banner's, except on the screens that show the
  /// medium rectangle instead.
  static float BannerRoomFor(ui::Scene scene);

  void Start() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ChangeScene(ui::Scene scene);
  PopupBase* ShowPopup(ui::PopupType type, bool isInBlock = false);
  /// A popup outside the PopupType list (offers, notices), cached by name the same way.
  PopupBase* ShowPopup(const std::string& name, bool isInBlock = false);
  void BlockInput(bool isBlock);
  void BlockInput(float second);
  void UpdateCurrencyUI(float time = 0.5f);
  void OpenPopupNointernet();
  void ClosePopupNoInternet();
  void HideUI();
  void RemoveCurrentLevelPanel();

  bool isHideUI() const { return isHideUI_; }
  ui::Scene scene() const { return scene_; }
  /// A popup (or the no-internet notice) is open over the screen.
  bool PopupShown() const;
  /// Builds the popup's template (once) and returns it, or null when it has no layout.
  PopupBase* PopupTemplate(ui::PopupType type);

 private:
  PopupBase* ShowFrom(Ref<PopupBase>& cacheSlot, Ref<PopupBase>& templSlot, const UiScreens::Entry* entry,
                      const std::string& traceName, bool isInBlock);
  Routine CountDown();
  friend UIManager* BuildScreen(ui::Scene scene, bool withForm);
  void ApplyBannerRoom();

  bool isHideUI_ = false;
  ui::Scene scene_ = ui::Scene::Loading;
  Ref<Node> templates_;
  std::vector<std::pair<std::string, Ref<PopupBase>>> namedCache_, namedTemplates_;
};

/// Share of the screen's height the current screen keeps clear at its bottom edge (0 without a banner).
float BottomInsetShare();
/// Points a world camera so that what it frames (centre and orthographic size) is drawn in the part of
/// the screen above the bottom inset: the same top edge, a little more world in view, the world going
/// on under the strip. Without an inset the camera takes the framing as it is.
void FrameAboveBottomInset(Camera2D& camera, Vec2 framedCentre, float framedSize);

/// Assembles a screen scene in the active scene: layers, fade panel, blocker, the no-internet
/// notice, the screen's own layout (when registered and withForm) and the UIManager. Returns the manager.
UIManager* BuildScreen(ui::Scene scene, bool withForm = true);

}  // namespace tb
