// Castle content: loader checks, authoring checks, the shipped castles, and the
// economy report against a play of the castle rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/castle/CastleLayout.h"
#include "game/castle/Economy.h"
#include "game/content/Assets.h"
#include "tests/app/RunGame.h"
#include "tests/castle/CastleRig.h"

namespace tb::testing {
namespace {

// The static is filled on the first call, so the asset tree is loaded once per run and later tests
// share the same vector. The EXPECT inside the lambda therefore reports a loading error only in
// whichever test calls this first.
const std::vector<CastleTemplate>& Shipped() {
  static const std::vector<CastleTemplate> castles = [] {
    ContentResult r = ContentLoader::LoadAll(std::string(TB_SOURCE_DIR) + "/assets", kGameLevelLimits);
    EXPECT_TRUE(r.ok());
    return r.content.castles;
  }();
  return castles;
}

TEST(CastleContentTest, LoaderReportsMalformedCastlesByPointer) {
  // One tower of two floors, with the tutorial on floor 1 by MakeCastle's default. Floor index 2
  // and tower index 1 are therefore the first values out of range, which the cases below use.
  Json good = ToJson(MakeCastle({MakeTower(0, {0, 100}, {true, false})}));
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    std::string error;
  } cases[] = {
      {"negative price", [](Json& j) { j["castleTowers"][0]["castleFloors"][1]["price"] = -5; },
       "c.json: /castleTowers/0/castleFloors/1/price: expected a price of 0 or more, found -5"},
      {"four places", [](Json& j) { j["castleTowers"][0]["castleFloors"][0]["castlePlaces"].erase(0); },
       "c.json: /castleTowers/0/castleFloors/0/castlePlaces: expected 5 places, found 4"},
      {"tutorial past the floors", [](Json& j) { j["floorTutorial"]["floor"] = 2; },
       "c.json: /floorTutorial/floor: floor 2 is out of range (2 floors in tower 0)"},
      {"first floor in no tower", [](Json& j) { j["firstFloor"]["tower"] = 1; },
       "c.json: /firstFloor/tower: tower 1 is out of range (1 towers)"},
      {"four spawn spots", [](Json& j) { j["spawnGirlPositions"].erase(4); },
       "c.json: /spawnGirlPositions: expected at least 5 spots, found 4"},
      {"no towers", [](Json& j) { j["castleTowers"] = Json::array(); },
       "c.json: /castleTowers: expected at least one tower"},
      {"missing member", [](Json& j) { j["castleTowers"][0].erase("castleRoof"); },
       "c.json: /castleTowers/0/castleRoof: missing"},
      {"flat floors", [](Json& j) { j["floorSize"]["y"] = 0; },
       "c.json: /floorSize: expected a positive width and height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json j = good;
    c.edit(j);
    std::vector<std::string> errors;
    EXPECT_FALSE(ContentLoader::ParseCastle(j.dump(), "c.json", errors));
    // The expected message only has to be among the errors, since one edit may set off further
    // messages. The text must match exactly, pointer included.
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end()) << ::testing::PrintToString(errors);
  }
  // The unedited castle must parse, which shows that each failure above comes from its edit and
  // not from the base.
  std::vector<std::string> errors;
  EXPECT_TRUE(ContentLoader::ParseCastle(good.dump(), "c.json", errors)) << ::testing::PrintToString(errors);
}

TEST(CastleContentTest, LayoutChecksFindOrderRoofAndGridFaults) {
  // Floors are 3.2 wide, so columns at -1.8 and 1.8 leave a gap of 0.4 between the towers. Floor
  // centres go up from -2.35 by 1.3, and the roofs land at -3.0 + 3 * 1.3 = 0.9 and -3.0 + 2 * 1.3
  // = -0.4, the figures quoted in the roof case.
  const CastleTemplate good =
      MakeCastle({MakeTower(-1.8f, {0, 100, 200}, {true, false, false}), MakeTower(1.8f, {300, 400}, {false, false})});
  EXPECT_EQ(CheckCastleLayout(good), std::vector<std::string>{});
  struct Case {
    const char* what;
    std::function<void(CastleTemplate&)> edit;
    std::string error;
  } cases[] = {
      {"towers swapped", [](CastleTemplate& c) { std::swap(c.castleTowers[0], c.castleTowers[1]); },
       "/castleTowers/1: towers go left to right: this one stands at x -1.8 left of tower 0 at x 1.8"},
      {"floors swapped",
       [](CastleTemplate& c) {
         // Only the positions trade places, not the prices or locks. Floor 1 then stands at 0.25,
         // which is 2.6 above floor 0 at -2.35 instead of 1.3.
         auto& f = c.castleTowers[0].castleFloors;
         std::swap(f[1].position, f[2].position);
       },
       "/castleTowers/0/castleFloors/1/position/y: floors stack bottom up one floor (1.3) apart: 2.6 above floor 0"},
      {"floor out of its column", [](CastleTemplate& c) { c.castleTowers[1].castleFloors[1].position.x = 2.0f; },
       "/castleTowers/1/castleFloors/1/position/x: floors of a tower share its column x 1.8, found 2"},
      {"places out of order",
       [](CastleTemplate& c) {
         auto& p = c.castleTowers[0].castleFloors[0].castlePlaces;
         std::swap(p[0], p[1]);
       },
       "/castleTowers/0/castleFloors/0/castlePlaces/1/x: places go left to right: -1.2 is not right of place 0 at "
       "-0.6"},
      {"roof on the other tower",
       [](CastleTemplate& c) { c.castleTowers[0].castleRoof = c.castleTowers[1].castleRoof; },
       "/castleTowers/0/castleRoof/position: the roof sits on its tower's top floor at (-1.8, 0.9), found (1.8, -0.4)"},
      {"off the grid",
       [](CastleTemplate& c) {
         // The whole column moves together with its roof, so the shared column and the roof
         // position still hold and the grid is the rule left broken: 1.83 is no multiple of 0.05.
         for (auto& f : c.castleTowers[1].castleFloors) f.position.x = 1.83f;
         c.castleTowers[1].castleRoof.position.x = 1.83f;
       },
       "/castleTowers/1/castleFloors/0/position: off the grid of 0.05 x 0.05: (1.83, -2.35)"},
      {"spot in a floor",
       [](CastleTemplate& c) {
         // Floor 0 of the left tower covers x -3.4 to -0.2 and y -3.0 to -1.7, so this spot lies
         // within it.
         c.spawnBlackPositions[1] = {-1.8f, -2.0f};
       },
       "/spawnBlackPositions/1: a free spot inside a floor: a drop there would land on the floor"},
      {"locked first floor", [](CastleTemplate& c) { c.castleTowers[0].castleFloors[0].isUnlocked = false; },
       "/firstFloor: is locked: the builder would stand nowhere on the castle's first showing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CastleTemplate t = good;
    c.edit(t);
    const auto errors = CheckCastleLayout(t);
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end()) << ::testing::PrintToString(errors);
  }
}

TEST(CastleContentTest, ShippedCastlesAreWorthCompleting) {
  const auto& castles = Shipped();
  ASSERT_GE(castles.size(), 4u);
  int previousPrice = 0;
  bool someAdFloor = false;
  for (size_t i = 0; i < castles.size(); ++i) {
    SCOPED_TRACE(castles[i].name);
    const CastleTemplate& c = castles[i];
    EXPECT_EQ(CheckCastleLayout(c), std::vector<std::string>{});
    EXPECT_GE(c.castleTowers.size(), 2u);
    EXPECT_LE(c.castleTowers.size(), 3u);
    int price = 0;
    for (const CastleTowerTemplate& t : c.castleTowers) {
      EXPECT_GE(t.castleFloors.size(), 3u);
      EXPECT_LE(t.castleFloors.size(), 6u);
      for (const CastleFloorTemplate& f : t.castleFloors) {
        price += f.price;
        // A locked floor with price 0 is one opened by an advertisement. The lock has to be
        // checked too, because a floor that starts open can also cost 0.
        someAdFloor = someAdFloor || (!f.isUnlocked && f.price == 0);
      }
    }
    EXPECT_GT(price, previousPrice);  // each castle costs more than the one before
    previousPrice = price;
    // The tutorial floor is bought with coins a new player can have.
    const CastleFloorTemplate& tutorial = c.castleTowers[static_cast<size_t>(c.floorTutorial.tower)]
                                              .castleFloors[static_cast<size_t>(c.floorTutorial.floor)];
    // Only the first castle's tutorial floor is held to this. The cap of 300 equals what level 1
    // pays with a multiplier of 3, as the reward table below shows.
    if (i == 0) {
      EXPECT_TRUE(!tutorial.isUnlocked && tutorial.price > 0 && tutorial.price <= 300);
    }
  }
  EXPECT_TRUE(someAdFloor);
}

TEST(CastleEconomyTest, LevelRewardsFollowTheEndScreen) {
  struct Case {
    int level;
    bool ads;
    int multiplier, coins;
    bool watched;
  } cases[] = {
      {1, false, 3, 300, false}, {2, true, 5, 500, false},  // the free multiplier
      {3, false, 3, 100, false}, {3, true, 3, 300, true},  {40, true, 2, 200, true},
  };
  for (const Case& c : cases) {
    EconomyOptions o;
    o.ads = c.ads;
    o.multiplier = c.multiplier;
    // Starts as the opposite of the expected answer, so a LevelReward that never writes the flag
    // fails the check.
    bool watched = !c.watched;
    EXPECT_EQ(LevelReward(c.level, o, &watched), c.coins) << c.level;
    EXPECT_EQ(watched, c.watched) << c.level;
  }
}

TEST(CastleEconomyTest, FirstCastleCompletesAroundLevelTwelveAndEachNextLater) {
  const EconomyReport all = SimulateEconomy(Shipped(), {});
  ASSERT_TRUE(all.castles[0].completeAt);
  EXPECT_GE(*all.castles[0].completeAt, 10);
  EXPECT_LE(*all.castles[0].completeAt, 15);
  // The first castle's span counts from level 0. With completion at level 12, the second castle
  // has to take at least 13 more levels, so level 25 or later.
  int previousSpan = *all.castles[0].completeAt;
  for (size_t i = 1; i < all.castles.size(); ++i) {
    ASSERT_TRUE(all.castles[i].completeAt) << i;
    const int span = *all.castles[i].completeAt - *all.castles[i - 1].completeAt;
    EXPECT_GT(span, previousSpan) << "castle " << i + 1;
    previousSpan = span;
  }
  // Without advertisements the advertisement floors stay locked, so the second castle never completes.
  EconomyOptions none;
  none.ads = false;
  const EconomyReport plain = SimulateEconomy(Shipped(), none);
  EXPECT_TRUE(plain.castles[0].completeAt);
  EXPECT_FALSE(plain.castles[1].completeAt);
  EXPECT_EQ(plain.adsWatched, 0);
}

// The report's player, played through the castle rules: a drag of the builder onto each floor.
TEST(CastleEconomyTest, ReportAgreesWithPlayingTheFirstCastle) {
  const std::vector<CastleTemplate> castles = {Shipped()[0], Shipped()[1]};
  EconomyOptions options;
  options.levels = 32;
  const EconomyReport report = SimulateEconomy(castles, options);

  // One rig serves all levels: each Open builds a new manager, while coins, unlocked floors and
  // partly paid floors stay in the rig's saved data.
  CastleRig rig(castles);
  std::vector<std::optional<int>> completeAt(2);
  for (int level = 1; level <= options.levels; ++level) {
    rig.data().coin += LevelReward(level, options, nullptr);
    if (level < kCastleOpensAtLevel) continue;
    CastleManager& m = rig.Open();
    m.idleReward.visible = false;  // the idle reward is not part of the report
    // Coins produced by the characters would make the balance drift from the report, which is
    // compared to the exact coin.
    m.StopAllSpawnCoinRoutine();
    // Buys floors one after another until none is left to buy or the coins run out. The guard of
    // 20 rounds keeps a floor that never settles from hanging the test.
    auto build = [&] {
      for (int guard = 0; guard < 20; ++guard) {
        CastleFloor* next = nullptr;
        // While the tutorial runs, its floor is the only target. Once that floor is open, build
        // returns, and the other floors wait until the characters have been placed below.
        if (rig.data().isShowCastleTutorial) {
          next = m.currentCastle->GetFloorTutorial();
          if (next->floorState->isUnlocked) next = nullptr;
        } else {
          for (auto& t : m.currentCastle->castleTowers)
            for (auto& f : t->castleFloors)
              if (!next && !f->floorState->isUnlocked) next = f.get();
        }
        if (!next) return;
        const int missing = next->floorState->price - next->floorState->coinAdded;
        // The hold allows 0.1 s for each 20 coins, plus one step for a remainder lost in the
        // integer division: 100 missing gives 0.1 * (5 + 1) = 0.6 s, and so does 110.
        const double hold = missing <= 0 ? 1.1 : 0.1 * (missing / 20 + 1);  // the advertisement bar fills in 1 s
        // With a slide of 0, Drag skips its sliding loop, so the finger jumps straight to the
        // floor and the division by the number of slide steps is never reached.
        rig.Drag(CastleRig::Grip(*m.stickBlue), next->position, hold, 0);
        // A floor still locked keeps its coinAdded, so the next level's visit only has to pour the
        // rest.
        if (!next->floorState->isUnlocked) return;  // poured what he had
      }
    };
    build();
    CastleFloor* t = m.currentCastle->GetFloorTutorial();
    // The tutorial ends only after a girl and a black stand on the new floor. Placing them can
    // start coin production again, hence the second stop, and the second build then spends what is
    // left on the other floors.
    if (rig.data().isShowCastleTutorial && t->floorState->isUnlocked) {
      rig.Drag(CastleRig::Grip(*m.stickGirls[0]), t->position, 0.1, 0);
      rig.Drag(CastleRig::Grip(*m.stickBlacks[0]), t->position, 0.1, 0);
      m.StopAllSpawnCoinRoutine();
      build();
    }
    // Completing a castle raises the unlocked ID while the screen stays on the old castle. Moving
    // on at once spends the leftover coins within the same level.
    if (m.currentCastleID < rig.data().currentCastleUnlockedID) {
      m.ButtonNextCastle();  // on to the castle just opened
      build();
    }
    if (!completeAt[0] && rig.data().currentCastleUnlockedID == 1) completeAt[0] = level;
    // The last castle opens nothing: its completion shows in its records.
    bool all = true;
    for (const TowerState& ts : rig.data().listCastleState[1].towerStates)
      for (const FloorState& fs : ts.floorStates) all = all && fs.isUnlocked;
    // Without records the loop above leaves all true, so an unvisited castle would count as
    // complete if the empty check were dropped.
    if (!completeAt[1] && !rig.data().listCastleState[1].towerStates.empty() && all) completeAt[1] = level;
    // The timeline starts with level 1 at index 0.
    const EconomyLevel& expected = report.timeline[static_cast<size_t>(level - 1)];
    EXPECT_EQ(rig.data().coin, expected.coins) << "level " << level;
    m.ButtonBack();
  }
  EXPECT_FALSE(rig.data().isShowCastleTutorial);
  // Two empty optionals compare equal, so without this the comparison for the second castle could
  // pass with neither side completing it.
  ASSERT_TRUE(report.castles[1].completeAt);
  EXPECT_EQ(completeAt[0], report.castles[0].completeAt);
  EXPECT_EQ(completeAt[1], report.castles[1].completeAt);
  EXPECT_EQ(rig.rewarded.size(), 2u);  // the second castle's two advertisement floors
}

TEST(CastleEconomyTest, CommandPrintsOneLinePerCastleAndPlots) {
  const auto png = std::filesystem::temp_directory_path() / "tb_economy_plot.png";
  // Clears a plot left by an earlier run, which could otherwise satisfy the size check below.
  std::filesystem::remove(png);
  const test::RunResult r = test::RunGame("economy --levels 200 --plot " + png.string(), false);
  EXPECT_EQ(r.status, 0) << r.out;
  const EconomyReport report = SimulateEconomy(Shipped(), {});
  // The added newline makes the match run to the end of the printed line, so a line with extra
  // text after it does not pass.
  for (const std::string& line : report.Lines()) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line;
  // Pins the actual figures, since the loop above would still pass if the command and the report
  // changed together.
  EXPECT_NE(r.out.find("castle 1: complete at level 12, 3600 coins spent"), std::string::npos) << r.out;
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  std::filesystem::remove(png);
  EXPECT_EQ(test::RunGame("economy --ads some").status, 2);
}

}  // namespace
}  // namespace tb::testing
