// The encounters played in a built battle, frame by frame: the wall break and
// the travel, the duels, the pickups and obstacles and the giant boss, read
// back through the run's trace and the hero's strength.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"
#include "tests/battle/RulesFixtures.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

using namespace fixtures;

// One simulated step, a sixtieth of a second. The falling test also uses it as its timing
// tolerance, because an event can only be seen on a frame boundary.
constexpr float kFrame = 1.0f / 60.0f;

// Fills in just the four fields the tests depend on and leaves the rest of AttackAnimData at its
// defaults. The blow list is taken by value and moved, so a braced list at the call is enough.
AttackAnimData Attack(const std::string& anim, std::vector<float> blows, float range, float duration) {
  AttackAnimData a;
  a.anim = anim;
  a.attackTime = std::move(blows);
  a.range = range;
  a.duration = duration;
  return a;
}

// Holds one built battle and the handles to drive it. The raw pointers are not owned here: they
// point into the scene made by the latest SetUp, and hero is set by Build or by a test that calls
// the builder itself.
class EncountersTest : public ::testing::Test {
 protected:
  // Table tests call this again for each row, so it has to start from any state: it resets the
  // engine first and then replaces the data manager, the scene and the pointers. The map store is
  // a fixture member and is not renewed.
  void SetUp() override {
    Engine::Reset();
    Trace::KeepInMemory(true);
    // Without clearing, the encounters of an earlier row would still be counted, and checks such
    // as "exactly one encounter" would fail on the second row.
    Trace::ClearKept();
    SceneManager::Register("Battle", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
    data = std::make_unique<DataManager>(store);
    attacks = CreateNode("AttackAnimManager")->AddComponent<AttackAnimManager>();
    // Two bare-hand attacks: the combo is the last one.
    attacks->baseAttackAnimData = {Attack("punch", {0.1f, 0.1f}, 0.5f, 0.4f),
                                   Attack("combo", {0.2f, 0.2f}, 0.5f, 0.6f)};
    attacks->BindSaveRecord(*data);
    builder = BattleTemplates::CreateBattle(3, 2);
    builder->dataManager = data.get();
    // The instance is read after CreateBattle and again on each SetUp, so ctrl belongs to the
    // battle just made. Builder and controller both get the same data manager, which lets a test
    // read saved changes from data.
    ctrl = ChallengeCoreGameManager::instance;
    ctrl->dataManager = data.get();
  }
  void TearDown() override {
    // The input loop test installs this hook. Clearing it here works even when that test stops at
    // a failed ASSERT, since gtest still runs TearDown then.
    Engine::hooks().beginFrame = nullptr;
    Trace::KeepInMemory(false);
    Trace::ClearKept();
    Engine::Reset();
  }

  // Builds the level through the main game entry, picks up the hero and lets one frame pass before
  // the first tap. A failed ASSERT in here leaves this helper, not the test that called it.
  void Build(const ChallengeLevelScriptable& level) {
    builder->InitLevelMainGame(level);
    ASSERT_TRUE(builder->isBuilt);
    hero = builder->player.get();
    ASSERT_NE(hero, nullptr);
    Frame();
  }
  // Row first, then column, with row 0 at the bottom. Both lookups use at(), so an index outside
  // the grid throws.
  ChallengeFloor& cell(int row, int column) { return *builder->floors.at(row).at(column); }
  void Frame() { Engine::Frame(kFrame); }
  /// Steps frames until `done` holds (at most 20 s of game time); false when it never did.
  bool RunUntil(const std::function<bool()>& done) {
    // The condition is tested before each step, so one that already holds costs no frame. Several
    // tests rely on it being called once per frame and use it to sample the hero while he moves.
    for (int i = 0; i < 1200; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  /// A tap on a wall as the input loop hands it over.
  void Tap(ChallengeWall* wall) {
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(wall->canBeChosen);
    // The flag is lowered before CheckFight runs, so when Settled() is true later, it is because
    // the controller raised the flag again and not because it was still up from before the tap.
    ctrl->canEraseWall = false;
    ctrl->CheckFight(wall);
  }
  /// The next tap would be taken and the hero's number has settled.
  bool Settled() const { return ctrl->canEraseWall && !hero->isCounting(); }
  // The outcome text stays empty while the level is being played and becomes "win" or "lose" at
  // its end.
  bool Ended() const { return !ctrl->outcome().empty(); }

  // Returns copies in the order they were kept, so the first encounter is at the front and a final
  // boss duel at the back. An entry without an "event" field reads as an empty name and is not
  // matched.
  std::vector<nlohmann::ordered_json> Events(const std::string& name) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& e : Trace::Kept())
      if (e.value("event", "") == name) out.push_back(e);
    return out;
  }

  // Declared before data because the DataManager is built on this store: members are destroyed in
  // reverse order, so the store outlives it.
  testing::MapStore store;
  std::unique_ptr<DataManager> data;
  AttackAnimManager* attacks = nullptr;
  ChallengeLevelManager* builder = nullptr;
  ChallengeCoreGameManager* ctrl = nullptr;
  ChallengePlayer* hero = nullptr;
};

// A row of cells with the hero in the first one; the level is a challenge level.
ChallengeLevelScriptable Row(int hero, std::initializer_list<ChallengeEnemyData> cells,
                             ChallengeType goal = ChallengeType::KILL_ALL_ENEMIES, int boss = 0) {
  // The empty start cell is put in front of the given ones and counts toward the width. Row(10,
  // {S(10), S(1)}) is therefore three cells wide, with S(10) in cell(0, 1) and S(1) in cell(0, 2).
  std::vector<ChallengeEnemyData> row{E()};
  row.insert(row.end(), cells.begin(), cells.end());
  ChallengeLevelScriptable l;
  l.challengeType = goal;
  l.xNumFloor = static_cast<int>(row.size());
  l.yNumFloor = 1;
  l.playerStrength = hero;
  l.allEnemies = row;
  l.bossData.bossStrength = boss;
  return l;
}

// A duel needs strictly more strength than the opponent has: 10 against 10 is lost. The loser's
// number is left at 10, and the trace holds a single encounter because the second stick is never
// reached.
TEST_F(EncountersTest, StickOfEqualStrengthKillsTheHero) {
  Build(Row(10, {S(10), S(1)}));
  Tap(cell(0, 1).leftWall.get());
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(ctrl->outcome(), "lose");
  EXPECT_TRUE(hero->isDead());
  EXPECT_EQ(hero->strength, 10);
  EXPECT_TRUE(cell(0, 1).enemy);  // the winner stays
  const auto enc = Events("encounter");
  ASSERT_EQ(enc.size(), 1u);
  EXPECT_EQ(enc[0]["kind"], "STICK");
  EXPECT_EQ(enc[0]["heroStrength"], 10);
  EXPECT_EQ(enc[0]["occupantStrength"], 10);
}

// Follows the sum through two duels: 11 beats 10 and becomes 21, then 21 beats 5 and becomes 26.
// With no opponent left the level is won.
TEST_F(EncountersTest, StrongerHeroAbsorbsTheStickRandomAttackFirstComboOnTheLast) {
  Build(Row(11, {S(10), S(5)}));
  ASSERT_EQ(ctrl->allFightEnemies.size(), 2u);
  // The flag is set beforehand so that its change proves which attack ran: the first duel, with
  // two opponents left, must clear it, and the second, with one left, must set it again.
  data->dataSaved->isSpecialDie = true;  // a random attack clears it
  Tap(cell(0, 1).leftWall.get());
  ASSERT_TRUE(RunUntil([&] { return Settled(); }));
  EXPECT_EQ(hero->strength, 21);
  EXPECT_FALSE(data->dataSaved->isSpecialDie);
  EXPECT_EQ(hero->currentFloor.get(), &cell(0, 1));
  EXPECT_FALSE(cell(0, 1).enemy);
  EXPECT_EQ(ctrl->allEnemies.size(), 1u);
  EXPECT_EQ(ctrl->allFightEnemies.size(), 1u);

  Tap(cell(0, 2).leftWall.get());
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_TRUE(data->dataSaved->isSpecialDie);  // the combo against the last opponent
  EXPECT_EQ(hero->strength, 26);
  EXPECT_EQ(ctrl->outcome(), "win");
  EXPECT_TRUE(ctrl->allEnemies.empty());
  const auto enc = Events("encounter");
  ASSERT_EQ(enc.size(), 2u);
  EXPECT_EQ(enc[1]["heroStrength"], 21);
  EXPECT_EQ(enc[1]["occupantStrength"], 5);
}

// Each row puts one occupant beside the hero and a stick of 100 behind it. That stick is never
// fought; it keeps the level running, so the strength can be read while the outcome is still
// empty.
TEST_F(EncountersTest, ObstaclesDividersItemsAndPickupsChangeStrengthByTheRules) {
  struct Case {
    const char* name;
    int hero;
    ChallengeEnemyData occupant;
    int after;  // -1: the hero dies
  };
  // An obstacle subtracts and must be exceeded: 6 - 5 leaves 1, while 5 against 5 kills. A divider
  // rounds up, 10 / 3 giving 4, but a hero below the divisor keeps his number: 2 stays 2, where
  // rounding up would give 1. An item multiplies, and reaching 0 that way does not kill.
  const Case cases[] = {
      {"obstacle tie kills", 5, Obs(5), -1},
      {"obstacle passed", 6, Obs(5), 1},
      {"divider 10/3", 10, Div(3), 4},
      {"divider 9/3", 9, Div(3), 3},
      {"divider below", 2, Div(3), 2},
      {"item x3", 7, Item(3), 21},
      {"item x0", 7, Item(0), 0},
      {"weapon +4", 5, Wpn(4, 2), 9},
      {"ad weapon +5", 5, AdWpn(5, 3), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh battle for each row: the previous row has used up its wall and its occupant, and may
    // have killed the hero.
    SetUp();
    Build(Row(c.hero, {c.occupant, S(100)}));
    Tap(cell(0, 1).leftWall.get());
    if (c.after < 0) {
      ASSERT_TRUE(RunUntil([&] { return Ended(); }));
      EXPECT_EQ(ctrl->outcome(), "lose");
      EXPECT_TRUE(hero->isDead());
      continue;
    }
    ASSERT_TRUE(RunUntil([&] { return Settled(); }));
    EXPECT_EQ(hero->strength, c.after);
    EXPECT_FALSE(cell(0, 1).enemy);
    EXPECT_TRUE(ctrl->outcome().empty());
    if (c.occupant.oppositeType == OppositeType::WEAPON || c.occupant.oppositeType == OppositeType::WEAPON_AD) {
      EXPECT_EQ(hero->currentWeapon.weaponID, c.occupant.enemyId);
    }
    // Obstacles, items and weapons are traced as encounters just like duels, with the occupant's
    // own number and not the change it caused.
    ASSERT_EQ(Events("encounter").size(), 1u);
    EXPECT_EQ(Events("encounter")[0]["occupantStrength"], c.occupant.strength);
  }
}

// The claim is stored under the saved level number, so level 4 gives the list {4}. The stick
// behind the diamond leaves an enemy standing, so the level is still running when the list is
// read.
TEST_F(EncountersTest, GridDiamondIsClaimedForTheSavedLevel) {
  data->dataSaved->level = 4;
  Build(Row(5, {Gem(), S(1)}));
  Tap(cell(0, 1).leftWall.get());
  ASSERT_TRUE(RunUntil([&] { return Settled(); }));
  EXPECT_EQ(data->dataSaved->diamonLevelClaimed, std::vector<int>{4});
}

TEST_F(EncountersTest, GiantBossNeedsMoreThanItsStrengthAndIsFoughtAfterTheHeroGrew) {
  // The two strengths sit on either side of the rule: 50 against a boss of 50 loses and 51 wins,
  // the same strict comparison as for a stick.
  for (int strength : {50, 51}) {
    SCOPED_TRACE(strength);
    SetUp();
    // A pickup that changes nothing empties the level and starts the final stage.
    Build(Row(strength, {Item(1)}, ChallengeType::KILL_GIANT_BOSS, 50));
    ASSERT_TRUE(builder->currentBoss);
    ctrl->scaleRate = 1;  // two columns: the hero grows to twice his size
    // Taken after Build, when the hero exists, and before the tap, so it is his size before any
    // growth.
    const Vec3 before = hero->node()->lossyScale();
    std::optional<Vec3> scaleAtDuel;
    Tap(cell(0, 1).leftWall.get());
    // The wait also samples: on the first check that finds a BOSS encounter it stores the hero's
    // scale, and the optional keeps later frames from replacing it. This shows that he had already
    // grown when the duel began.
    ASSERT_TRUE(RunUntil([&] {
      for (const auto& e : Events("encounter"))
        if (e["kind"] == "BOSS" && !scaleAtDuel) scaleAtDuel = hero->node()->lossyScale();
      return Ended();
    }));
    ASSERT_TRUE(scaleAtDuel.has_value());
    EXPECT_NEAR(scaleAtDuel->x, before.x * 2, 1e-3f);
    // The last entry is used because the item taken in the grid was traced as an encounter before
    // the boss.
    const auto boss = Events("encounter").back();
    EXPECT_EQ(boss["kind"], "BOSS");
    EXPECT_EQ(boss["heroStrength"], strength);
    EXPECT_EQ(boss["occupantStrength"], 50);
    EXPECT_EQ(ctrl->outcome(), strength > 50 ? "win" : "lose");
    EXPECT_EQ(hero->isDead(), strength == 50);
  }
}

TEST_F(EncountersTest, OccupantFallingTwoRowsIntoTheHeroStartsTheFight0_7sAfterItsFallStarts) {
  // One column of four rows, listed from the bottom: the hero's cell, an empty cell, a stick of 3
  // and a stick of 1. Opening the two lowest inner floors lets the stick of 3 drop from row 2 to
  // row 0.
  ChallengeLevelScriptable l = Level(20, 0, 0, {{E()}, {E()}, {S(3)}, {S(1)}});
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  hero = builder->player.get();
  Frame();
  // The floor between rows 0 and 1 first: nothing stands on it, play goes on at once.
  Tap(cell(1, 0).downWall.get());
  EXPECT_TRUE(ctrl->canEraseWall);
  Frame();
  ChallengeEnemy* stick = cell(2, 0).enemy.get();
  ASSERT_NE(stick, nullptr);
  // Read before the tap because the fall starts inside it. The trace's "t" is compared with this
  // game time, so 0.7 s is measured in simulated frames and does not depend on the speed of the
  // machine.
  const double tapAt = Time::time();
  Tap(cell(2, 0).downWall.get());
  ASSERT_TRUE(RunUntil([&] { return !Events("encounter").empty(); }));
  EXPECT_NEAR(Events("encounter")[0]["t"].get<double>() - tapAt, 0.7, kFrame + 1e-4);
  EXPECT_EQ(hero->currentFloor.get(), &cell(0, 0));  // the hero never moved
  ASSERT_TRUE(RunUntil([&] { return Settled(); }));
  EXPECT_EQ(hero->strength, 23);
}

TEST_F(EncountersTest, WallBetweenTwoEmptyCellsOnlyOpensThemAndLeavesBothWallLists) {
  Build(Row(5, {E(), S(1)}));
  ChallengeFloor& start = cell(0, 0);
  ChallengeFloor& next = cell(0, 1);
  ChallengeWall* wall = next.leftWall.get();
  ASSERT_EQ(start.rightWall.get(), wall);
  EXPECT_FALSE(next.isOpen);
  const Vec3 at = hero->node()->position();
  // The raw pointer cannot tell whether the wall still exists. This reference turns false once the
  // wall is destroyed, so it is made before the tap, and the raw pointer is only compared until
  // the frame ends.
  const Ref<ChallengeWall> ref(wall);
  Tap(wall);
  EXPECT_TRUE(ctrl->canEraseWall);  // the next tap is taken at once
  EXPECT_TRUE(next.isOpen);
  EXPECT_FALSE(start.rightWall);
  EXPECT_FALSE(next.leftWall);
  for (ChallengeFloor* f : {&start, &next})
    for (const auto& w : f->walls) EXPECT_NE(w.get(), wall);
  // Opening the second cell makes its remaining inner walls available, so the hero can go on from
  // there.
  for (const auto& w : next.walls) EXPECT_TRUE(w->canBeChosen || w->isEdge);
  Frame();
  EXPECT_FALSE(ref);  // destroyed at the end of the frame
  EXPECT_EQ(hero->node()->position().x, at.x);
  EXPECT_EQ(hero->currentFloor.get(), &start);
  EXPECT_TRUE(Events("encounter").empty());
}

TEST_F(EncountersTest, MonsterStrikesFirstKnocksTheHeroBackThenLosesToHim) {
  Build(Row(10, {M(5), S(100)}));
  auto* monster = dynamic_cast<MonsterChallenge*>(cell(0, 1).enemy.get());
  ASSERT_NE(monster, nullptr);
  // Replaces the monster's attack with known numbers: its range of 0.5 is the knock-back distance
  // expected below.
  monster->attackAnimData = Attack("bite", {0.1f, 0.1f, 0.1f}, 0.5f, 0.5f);
  const float standX = cell(0, 1).node()->position().x + ctrl->xFloorOffset;
  float minX = 1e9f;
  int strengthAtKnockBack = -1;
  Tap(cell(0, 1).leftWall.get());
  ASSERT_TRUE(RunUntil([&] {
    const float x = hero->node()->position().x;
    // Sampling waits for the encounter because the hero comes from the left: on his way his x is
    // smaller than at the knock-back, and the minimum would record the walk instead. The strength
    // is stored together with the smallest x.
    if (!Events("encounter").empty() && x < minX) {
      minX = x;
      strengthAtKnockBack = hero->strength;
    }
    return Settled();
  }));
  EXPECT_NEAR(minX, standX - 0.5f, 1e-3f);
  EXPECT_EQ(strengthAtKnockBack, 10);  // the hero's own attack comes after the knock-back
  EXPECT_EQ(hero->strength, 15);
  EXPECT_NEAR(hero->node()->position().x, standX, 1e-3f);  // and he jumps back
  EXPECT_FALSE(cell(0, 1).enemy);
}

// With a roof goal, taking the lone item empties the grid and sends the hero up to the target. A
// girl or chest in the grid wins on the spot, although a stick of 100 that a hero of 5 could not
// beat is still standing.
TEST_F(EncountersTest, GoalTargetsWinOnTheRoofOrWhereTheyStand) {
  struct Case {
    const char* name;
    ChallengeLevelScriptable level;
    bool onRoof;
  };
  const Case cases[] = {
      {"roof treasure", Row(5, {Item(1)}, ChallengeType::FIND_THE_TREASURE), true},
      {"roof girl", Row(5, {Item(1)}, ChallengeType::RESCUE_THE_GIRL), true},
      {"roof diamond", Row(5, {Item(1)}, ChallengeType::CLAIM_THE_DIAMOND), true},
      {"grid girl before the rest", Row(5, {Girl(), S(100)}, ChallengeType::RESCUE_THE_GIRL), false},
      {"grid treasure before the rest", Row(5, {Chest(), S(100)}, ChallengeType::FIND_THE_TREASURE), false},
      {"all enemies gone", Row(5, {Item(1)}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Build(c.level);
    Tap(cell(0, 1).leftWall.get());
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    EXPECT_EQ(ctrl->outcome(), "win");
    // Whether he went up is read from his parent: he hangs under the roof node after a final stage
    // and does not otherwise.
    EXPECT_EQ(hero->node()->parent() == builder->floorAboveAll.get(), c.onRoof);
  }
}

TEST_F(EncountersTest, LeftOccupantBehindAnEmptyRightCellIsReachedByATurnAndAHop) {
  // The hero starts in column 1, between a stick of 2 on his left and one of 100 on his right. The
  // tapped wall has the occupant on its left side and the hero's own empty cell on its right.
  builder->InitLevelMainGame(Level(5, 0, 1, {{S(2), E(), S(100)}}));
  ASSERT_TRUE(builder->isBuilt);
  hero = builder->player.get();
  Frame();
  bool facedLeft = false;
  Tap(cell(0, 1).leftWall.get());
  EXPECT_EQ(hero->currentFloor.get(), &cell(0, 0));  // taken at once
  ASSERT_TRUE(RunUntil([&] {
    // Kept true once seen, because he has turned back to the right by the time the wait ends. His
    // floor changes with the tap itself, while his node arrives later and is checked last.
    facedLeft = facedLeft || hero->node()->localEulerAngles().y > 90;
    return Settled();
  }));
  EXPECT_TRUE(facedLeft);
  EXPECT_LT(hero->node()->localEulerAngles().y, 1);
  EXPECT_EQ(hero->strength, 7);
  EXPECT_NEAR(hero->node()->position().x, cell(0, 0).node()->position().x + ctrl->xFloorOffset, 1e-3f);
}

TEST_F(EncountersTest, TheInputLoopTakesTheNextTapAfterAWonDuel) {
  // Headless frames read queued input only through the platform's frame hook.
  Input::Reset();
  Screen::SetSize(540, 960);
  Engine::hooks().beginFrame = [] { Input::BeginFrame(); };
  Build(Row(11, {S(10), S(5)}));
  ctrl->canEraseWall = true;
  ctrl->StartFollowPlayer();  // the opening is over: the loop reads taps
  OrthoCamera* cam = OrthoCamera::Main();
  ASSERT_NE(cam, nullptr);
  // Finds the wall's point on the screen and first checks that the controller resolves it to the
  // same wall, so a wrong hit shows up here and not as a tap that does nothing. Press and release
  // are queued together.
  auto press = [&](ChallengeWall* wall) {
    const Vec3 p = cam->WorldToScreenPoint(wall->node()->position());
    EXPECT_EQ(ctrl->WallAt({p.x, p.y}), wall) << p.x << "," << p.y;
    Input::Enqueue(InputEvent::Press({p.x, p.y}));
    Input::Enqueue(InputEvent::Release({p.x, p.y}));
  };
  ASSERT_TRUE(RunUntil([&] { return ctrl->acceptsTap(); }));
  press(cell(0, 1).leftWall.get());
  // Settled() alone is not enough: it is still true before the queued press is read. Waiting for
  // the tap event as well makes sure that the first duel was really played.
  ASSERT_TRUE(RunUntil([&] { return Events("tap").size() == 1 && Settled(); }));
  press(cell(0, 2).leftWall.get());
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(Events("tap").size(), 2u);
  EXPECT_EQ(Events("encounter").size(), 2u);
  EXPECT_EQ(hero->strength, 26);
}

// Taking the item leaves the strength at 30 and starts the final stage, where 30 beats the rainbow
// boss's 20.
TEST_F(EncountersTest, RainbowDuelWonFreesTheHeldGirlBeforeTheWin) {
  Build(Row(30, {Item(1)}, ChallengeType::KILL_GIANT_RAINBOW, 20));
  ASSERT_TRUE(builder->rainbowBoss);
  ASSERT_TRUE(builder->helpGirl);
  const int coins = data->dataSaved->coin;
  Tap(cell(0, 1).leftWall.get());
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(ctrl->outcome(), "win");
  const auto duel = Events("encounter").back();
  EXPECT_EQ(duel["kind"], "RAINBOW");
  EXPECT_EQ(duel["heroStrength"], 30);
  EXPECT_EQ(duel["occupantStrength"], 20);
  // The payout may come after the outcome is set, so another second of game time is played before
  // the coins are compared with the count from before the tap.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_GT(data->dataSaved->coin, coins);  // the girl's hearts paid out
}

}  // namespace
}  // namespace tb
