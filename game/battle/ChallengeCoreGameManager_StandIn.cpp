// Stand-ins for the controller's own steps until its body lands: enough to
// play an encounter through to the next tap or to the outcome.
#include "engine/core/Trace.h"
#include "game/battle/ChallengeCoreGameManager.h"

namespace tb {

void ChallengeCoreGameManager::ResumePlay() {
  canEraseWall = true;
  ShowRecommendWall();
}

void ChallengeCoreGameManager::ContinueOrFinish() {
  if (LevelCleared())
    FinalStage();
  else
    ResumePlay();
}

void ChallengeCoreGameManager::ShowRecommendWall() { ++showRecommendWallCalls; }

void ChallengeCoreGameManager::WinLevel() {
  ++winLevelCalls;
  Trace::Event("outcome", {{"result", "win"}, {"mode", isMainGame ? "main" : "challenge"}});
}

void ChallengeCoreGameManager::WinLevelGirl() {
  ++winLevelGirlCalls;
  Trace::Event("outcome", {{"result", "win"}, {"mode", isMainGame ? "main" : "challenge"}});
}

void ChallengeCoreGameManager::Lose() {
  ++loseCalls;
  Trace::Event("outcome", {{"result", "lose"}, {"mode", isMainGame ? "main" : "challenge"}});
}

}  // namespace tb
