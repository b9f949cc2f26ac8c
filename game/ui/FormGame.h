// The two battle screens: FormGame (a main-game level, scene GameUI) and
// FormChallenge (a challenge level, scene Challenge). Each holds its HUD and is
// the battle's host: the outcome goes to the end screens through it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Canvas.h"

#include "game/battle/BattleHost.h"
#include "game/content/LevelData.h"
#include "game/ui/FormChallenge.h"
#include "game/ui/ScreenRules.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Text;

class FormGame : public FormBase, public BattleHost {
  TB_COMPONENT(FormGame)
 public:
  Ref<Node> currentLevelTransform, buttonBackTransform, buttonRestartTransform, buttonPowerX2Transform,
      buttonSkipTransform, buttonCoinX2Transform;
  Ref<Text> levelText, levelType;
  bool isShowPopup = true;
  Ref<Node> touchTutorial;
  /// Goal text of the diamond levels (scene data).
  std::string diamondGoalText = "Claim the Diamond";
  /// How far off-screen the HUD buttons and the level panel start (canvas units, scene data).
  float buttonOffset = 300, panelOffset = 500;
  /// The opening element chosen at start.
  OpeningElement opening = OpeningElement::None;

  void Bind(UiBinder& b) override;
  void Awake() override;
  void Start() override;

  /// Goal text, opening element (the level itself is built by the battle under the screen).
  void StartChallengeMode(const ChallengeLevelScriptable& currentLevel);
  void ButtonAnimation();
  void CloseTouchTutor();
  void RemoveCurrentLevelPanel() override {}
  void ButtonRestart();
  void ButtonPowerX2();
  void ButtonSkip();
  void ButtonBack();

  bool HasMainGameHud() const override { return true; }
  bool HasChallengeHud() const override { return false; }
  bool HoldsPlayStart() const override;
  void ButtonWin() override;
  void ButtonLose() override;
  void ChangeToEndLevelChallenge() override;
  bool ShowStickSkinOffer(StickSkinChallenge* stickSkin) override;
  float TopHudShare() const override;
  void RemapRefs(const CloneMap& m) override;

  /// The goal line of a level type.
  static std::string GoalText(ChallengeType type, const std::string& diamondText);

 private:
  std::vector<std::pair<Ref<RectTransform>, Vec2>> homes_;  // the HUD's authored places
};

/// Registers the battle screens and their scenes' builders with the screen registry.
void RegisterBattleScreens();

}  // namespace tb
