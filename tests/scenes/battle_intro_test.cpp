// Every shipped main level whose intro throws the hero off the roof lands him in
// his start cell: the cell's falling-floor piece catches him and he stands up on
// the start before the first tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "tests/scenes/StartBattle.h"

namespace tb {
namespace {

struct IntroRun {
  bool thrown = false;    // the hero was a ragdoll during the intro
  bool playable = false;  // the battle took taps in the end
  int floorHits = 0;
  Vec3 hero, start;
};

IntroRun PlayIntro(int level) {
  BattleLaunch launch;
  launch.mainGame = true;
  launch.level = level;
  testing::StartBattle(launch);
  IntroRun run;
  for (int frame = 0; frame < 60 * 30; ++frame) {
    Engine::Frame(1.0f / 60.0f);
    ChallengePlayer* hero = ChallengePlayer::Exists() ? ChallengePlayer::instance : nullptr;
    if (hero && hero->ragdoll && hero->ragdoll->isActive()) run.thrown = true;
    if (ChallengeCoreGameManager::Exists() && ChallengeCoreGameManager::instance->acceptsTap()) {
      run.playable = true;
      break;
    }
  }
  if (ChallengePlayer::Exists()) {
    run.floorHits = ChallengePlayer::instance->hitByFloorCount;
    run.hero = ChallengePlayer::instance->node()->position();
  }
  if (ChallengeLevelManager::Exists()) run.start = ChallengeLevelManager::instance->startPlayerPosition;
  Engine::Reset();
  return run;
}

TEST(BattleIntro, EveryThrowOffTheRoofLandsInTheStartCell) {
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadGameContent(errors)) << (errors.empty() ? "" : errors.front());
  int throws = 0;
  for (int level = 0; level < static_cast<int>(Content().mainLevels.size()); ++level) {
    SCOPED_TRACE("main-game level " + std::to_string(level + 1));
    const IntroRun run = PlayIntro(level);
    EXPECT_TRUE(run.playable);
    if (!run.thrown) continue;
    ++throws;
    EXPECT_EQ(run.floorHits, 1) << "the start cell's floor never caught him";
    EXPECT_NEAR(run.hero.x, run.start.x, 1e-3f);
    EXPECT_NEAR(run.hero.y, run.start.y, 1e-3f);
  }
  EXPECT_GE(throws, 10);  // the shipped set opens on the roof often enough to mean something
}

}  // namespace
}  // namespace tb
