// The shipped main-game list teaches one idea at a time: the tap-tutorial levels leave a single
// wall to tap at every step, and each kind and goal first appears on the level that teaches it.
#include <gtest/gtest.h>

#include <map>

#include "game/battle/rules/Rules.h"
#include "game/content/Assets.h"
#include "game/content/ContentLoader.h"

namespace tb {
namespace {

// Holds one load of the shipped content for the whole suite, so every test reads the same parsed
// levels.
class LevelCurveTest : public ::testing::Test {
 protected:
  // Runs once before the first test. TB_SOURCE_DIR makes the assets path independent of the
  // working directory.
  static void SetUpTestSuite() {
    std::string dir = TB_SOURCE_DIR;
    dir += "/assets";
    result_ = ContentLoader::LoadAll(dir, kGameLevelLimits);
  }
  static inline ContentResult result_;
  const std::vector<ChallengeLevelScriptable>& levels() const { return result_.content.mainLevels; }
};

TEST_F(LevelCurveTest, TapTutorialLevelsOfferOneWallAtEveryStepAndWin) {
  ASSERT_TRUE(result_.ok());
  for (int index : {0, 1}) {
    auto model = BuildGridModel(levels()[static_cast<size_t>(index)], {});
    ASSERT_TRUE(model);
    int taps = 0;
    // The cap of 10 ends the loop if a level never leaves Playing; the outcome check below then
    // fails instead of the test hanging.
    while (model->outcome == BattleOutcome::Playing && taps < 10) {
      const std::vector<int> walls = ChoosableWalls(*model);
      // A fatal check, because walls[0] is only a forced choice, and only valid, when exactly one
      // wall is offered.
      ASSERT_EQ(walls.size(), 1u) << "level " << index << " after " << taps << " taps";
      ASSERT_TRUE(ApplyStep(*model, walls[0]).accepted);
      ++taps;
    }
    EXPECT_EQ(model->outcome, BattleOutcome::Won) << "level " << index;
    EXPECT_LE(taps, 3) << "level " << index;
  }
}

TEST_F(LevelCurveTest, EachKindAndGoalFirstAppearsOnTheLevelThatTeachesIt) {
  ASSERT_TRUE(result_.ok());
  std::map<int, int> firstKind, firstGoal;
  for (int i = 0; i < static_cast<int>(levels().size()); ++i) {
    const ChallengeLevelScriptable& l = levels()[static_cast<size_t>(i)];
    // Levels are visited in ascending order and try_emplace ignores a key that is already there,
    // so the stored index is the earliest one.
    firstGoal.try_emplace(static_cast<int>(l.challengeType), i);
    // Only the first xNumFloor * yNumFloor cells count as the board: a 2 by 3 level reads entries
    // 0 to 5.
    for (int k = 0; k < l.xNumFloor * l.yNumFloor; ++k) {
      const ChallengeEnemyData& e = l.allEnemies[static_cast<size_t>(k)];
      if (PlacesOccupant(e.oppositeType)) firstKind.try_emplace(static_cast<int>(e.oppositeType), i);
    }
  }
  // Indexes count from zero, so WEAPON at 4 means the fifth level in the list.
  const std::pair<OppositeType, int> kinds[] = {
      {OppositeType::STICK, 0},       {OppositeType::WEAPON, 4},    {OppositeType::MONSTER, 5},
      {OppositeType::ITEM, 6},        {OppositeType::OBSTACLE, 8},  {OppositeType::DIV_OBS, 9},
      {OppositeType::GIRL, 12},       {OppositeType::DIAMOND, 14},  {OppositeType::WEAPON_AD, 15},
      {OppositeType::STICK_SKIN, 15}, {OppositeType::TREASURE, 16},
  };
  // operator[] gives 0 for a kind no level places, which fails against any expected index above 0.
  for (auto [kind, level] : kinds) EXPECT_EQ(firstKind[static_cast<int>(kind)], level) << OppositeTypeName(kind);
  const std::pair<ChallengeType, int> goals[] = {
      {ChallengeType::KILL_ALL_ENEMIES, 0},    {ChallengeType::KILL_GIANT_BOSS, 7},
      {ChallengeType::FIND_THE_TREASURE, 11},  {ChallengeType::RESCUE_THE_GIRL, 12},
      {ChallengeType::KILL_GIANT_RAINBOW, 13}, {ChallengeType::CLAIM_THE_DIAMOND, 14},
  };
  for (auto [goal, level] : goals) EXPECT_EQ(firstGoal[static_cast<int>(goal)], level) << ChallengeTypeName(goal);
}

}  // namespace
}  // namespace tb
