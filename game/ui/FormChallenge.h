// The challenge battle screen (scene Challenge): the level's number and goal over
// the battle, back home, and three buttons paid by a rewarded ad: restart, skip
// (reports the level complete and plays it again) and power x2. It is the
// battle's host, so a finished challenge goes to the challenge end screen.
#pragma once

#include <utility>
#include <vector>

#include "game/battle/BattleHost.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Text;

class FormChallenge : public FormBase, public BattleHost {
  TB_COMPONENT(FormChallenge)
 public:
  Ref<Node> buttonBackTransform, buttonRestartTransform, buttonPowerUpTransform, buttonSkipTransform,
      currentLevelPanelTransform;
  Ref<RectTransform> bottomBar;
  Ref<Text> levelText, levelType;
  /// How far the back button starts off its place (canvas units, scene data).
  float buttonOffset = 400;

  void Bind(UiBinder& b) override;
  void Awake() override;
  void Start() override;
  void RemapRefs(const CloneMap& m) override;

  bool HasMainGameHud() const override { return false; }
  bool HasChallengeHud() const override { return true; }
  float BottomHudShare() const override;
  void ButtonWin() override;
  void ButtonLose() override;
  void ChangeToEndLevelChallenge() override;

  void ButtonAnimation();
  void ButtonBack();
  void BackHome();
  void ButtonRestart();
  void ButtonSkip();
  void ButtonPowerX2();
  void ButtonUnlockChallenge();
  void ButtonCloseChallengePopup();

 private:
  Vec2 backHome_{};
  bool parked_ = false;
};

/// The challenge screens' registrations (battle screen, chooser, end screen).
void RegisterChallengeScreens();

}  // namespace tb
