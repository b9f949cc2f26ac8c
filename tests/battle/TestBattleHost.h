// A battle host for tests: each answer or hand-over is a plain callable.
#pragma once

#include <functional>

#include "game/battle/BattleHost.h"

namespace tb {

struct TestBattleHost : BattleHost {
  bool mainHud = false, challengeHud = false;
  std::function<void()> win, lose, endChallenge;
  bool HasMainGameHud() const override { return mainHud; }
  bool HasChallengeHud() const override { return challengeHud; }
  void ButtonWin() override {
    if (win) win();
  }
  void ButtonLose() override {
    if (lose) lose();
  }
  void ChangeToEndLevelChallenge() override {
    if (endChallenge) endChallenge();
  }
  /// Registers this host for as long as owner lives.
  TestBattleHost& For(const Object* owner) {
    SetBattleHost(this, owner);
    return *this;
  }
};

}  // namespace tb
