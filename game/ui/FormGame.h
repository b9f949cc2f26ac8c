// The two battle screens: FormGame (a main-game level, scene GameUI) and
// FormChallenge (a challenge level, scene Challenge). Each holds its HUD and is
// the battle's host: the outcome goes to the end screens through it.
#pragma once

#include "game/battle/BattleHost.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Text;

class FormGame : public FormBase, public BattleHost {
  TB_COMPONENT(FormGame)
 public:
  Ref<Text> levelText;

  void Bind(UiBinder& b) override;
  void Awake() override;
  void Start() override;

  bool HasMainGameHud() const override { return true; }
  bool HasChallengeHud() const override { return false; }
  void ButtonWin() override;
  void ButtonLose() override;
  void ChangeToEndLevelChallenge() override;
  void ButtonBack();
  void RemapRefs(const CloneMap& m) override { m.Remap(levelText); }
};

class FormChallenge : public FormBase, public BattleHost {
  TB_COMPONENT(FormChallenge)
 public:
  Ref<Text> levelText;

  void Bind(UiBinder& b) override;
  void Awake() override;
  void Start() override;

  bool HasMainGameHud() const override { return false; }
  bool HasChallengeHud() const override { return true; }
  void ButtonWin() override;
  void ButtonLose() override;
  void ChangeToEndLevelChallenge() override;
  void ButtonBack();
  void RemapRefs(const CloneMap& m) override { m.Remap(levelText); }
};

/// Registers the battle screens and their scenes' builders with the screen registry.
void RegisterBattleScreens();

}  // namespace tb
