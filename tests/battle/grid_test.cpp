/*
 * Turns small level definitions into battle grids and checks what stands in the scene afterwards:
 * cells and their shared walls, occupants, the hero's start, the goals on the roof and the camera.
 * A test takes a level from MakeLevel, edits it and hands it to the builder, then reads the
 * builder's floors and walls and the controller's enemy lists. The Init calls build without
 * starting play, while the Create calls also start it, which the controller's call counters show.
 * Cell entries are row-major, so in a grid three wide index 4 is row 1, column 1. Settings that
 * shape a build, such as the saved record, the floor distance or the art, have to be in place
 * before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/OccupantTemplates.h"
#include "game/battle/BattleLayers.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/FallFloor.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"
#include "tests/battle/TestBattleHost.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

// Positions come out of float sums and products through parent nodes, so they are compared within
// this margin and not for equality.
constexpr float kEps = 1e-4f;
// A KEY entry places nothing, which makes it the filler for an empty cell.
constexpr ChallengeEnemyData kEmpty{OppositeType::KEY, 0, 0};

// The checks do not stop at the first failure, so a wrong vector reports each axis that is off.
// The reported line is in this helper and not in the test that called it.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}

// A level of empty cells with a stick in the start cell.
ChallengeLevelScriptable MakeLevel(int x, int y, int startRow = 0, int startColumn = 0) {
  ChallengeLevelScriptable l;
  l.xNumFloor = x;
  l.yNumFloor = y;
  // Despite its name, xPlayerStart takes the row and yPlayerStart the column, while xNumFloor is
  // the number of columns and yNumFloor the number of rows.
  l.xPlayerStart = startRow;
  l.yPlayerStart = startColumn;
  l.playerStrength = 5;
  l.allEnemies.assign(static_cast<size_t>(x * y), kEmpty);
  // Row-major index of the start cell: MakeLevel(2, 3, 2, 0) gives 2 * 2 + 0 = 4. The stick is put
  // there so that a test can see the builder remove it.
  l.allEnemies[static_cast<size_t>(startRow * x + startColumn)] = {OppositeType::STICK, 0, 1};
  return l;
}

// The authored rigs, loaded once, for the tests that look at what the actors play.
const OccupantArt* Art() {
  // A function-local static: the rigs are read on the first call and kept until the program ends,
  // so the returned pointer stays valid across engine resets. Load errors fail the test that
  // happens to call first; if loading gave nothing, each call returns null.
  static std::optional<OccupantArt> art = [] {
    std::vector<std::string> errors;
    const std::string assets = TB_SOURCE_DIR "/assets";
    auto a = LoadOccupantArt(assets, errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    return a;
  }();
  return art ? &*art : nullptr;
}

// Gives an empty string when there is no rig or no skeleton in it, so a comparison with an
// animation name fails cleanly instead of crashing.
std::string Playing(const Ref<SkeletonAnimation>& rig) {
  return rig && rig->skeleton() ? rig->skeleton()->currentAnimation() : "";
}

// Makes an empty battle for each test and gives short access to its record and cells. Tests that
// loop over a table call SetUp and TearDown themselves, because a scene takes one build.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Battle", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
    data = std::make_unique<DataManager>(store);
    if (withArt) {
      // Names the girl's two animations before the battle is created. The roof goal test later
      // finds "idle" on the girl to rescue and "help" on the one held by the rainbow boss.
      auto* cfg = CreateNode("AnimConfig")->AddComponent<AnimConfig>();
      cfg->girlIdle = {"idle", 0};
      cfg->girlHelp = {"help", 0};
    }
    builder = BattleTemplates::CreateBattle(3, 2, withArt ? Art() : nullptr);
    builder->dataManager = data.get();
    // Body 1 is owned and bodies 0 and 2 are not. The skin tests depend on this, since an owned
    // skin is replaced by a weapon.
    record().listBodyUnlocked = {false, true, false};
    ctrl = ChallengeCoreGameManager::instance;
  }
  void TearDown() override { Engine::Reset(); }

  Data& record() { return *data->dataSaved; }
  // Row, then column, with row 0 at the bottom; at() throws for an index outside the grid.
  ChallengeFloor& cell(int r, int c) { return *builder->floors.at(r).at(c); }
  void Frame() { Engine::Frame(1.0f / 60.0f); }

  testing::MapStore store;
  std::unique_ptr<DataManager> data;
  ChallengeLevelManager* builder = nullptr;
  ChallengeCoreGameManager* ctrl = nullptr;
  // Read by SetUp, so a test that wants the authored rigs sets it and then calls SetUp again.
  // Gtest makes a new fixture for each test, so the choice does not carry over to the next one.
  bool withArt = false;
};

// Each of the 6 cells makes its lower and left wall, 12 in all; 3 roof walls and 2 right walls
// close the grid, giving 17. The outline has 3 below, 3 above and 2 on each side, so 10 are edges
// and 7 lie between cells.
TEST_F(GridTest, ThreeByTwoMakesSeventeenWallsTenOfThemEdges) {
  builder->InitLevelMainGame(MakeLevel(3, 2));
  ASSERT_TRUE(builder->isBuilt);
  ASSERT_EQ(builder->floors.size(), 2u);
  ASSERT_EQ(builder->floors[0].size(), 3u);
  ASSERT_EQ(builder->allWalls.size(), 17u);

  // Creation order: X then Y per cell, then roof walls, then right walls.
  std::vector<WALLTYPE> types;
  for (auto& w : builder->allWalls) types.push_back(w->wallType);
  std::vector<WALLTYPE> expected;
  // One X and one Y per cell: the floor below it and the wall on its left.
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {WALLTYPE::X, WALLTYPE::Y});
  expected.insert(expected.end(), {WALLTYPE::X, WALLTYPE::X, WALLTYPE::X, WALLTYPE::Y, WALLTYPE::Y});
  EXPECT_EQ(types, expected);

  int edges = 0;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      ChallengeFloor& f = cell(r, c);
      EXPECT_EQ(f.xFloor, c);
      EXPECT_EQ(f.yFloor, r);
      // A wall is an edge exactly where its cell lies on that side of the grid: row 0 below,
      // column 0 on the left, the last row above and the last column on the right.
      EXPECT_EQ(f.downWall->isEdge, r == 0) << r << "," << c;
      EXPECT_EQ(f.leftWall->isEdge, c == 0) << r << "," << c;
      EXPECT_EQ(f.upWall->isEdge, r == 1) << r << "," << c;
      EXPECT_EQ(f.rightWall->isEdge, c == 2) << r << "," << c;
      EXPECT_EQ(f.walls.size(), 4u);
    }
  }
  for (auto& w : builder->allWalls) {
    edges += w->isEdge;
    // An edge borders one cell and an inner wall two, so the flag and the list of linked floors
    // must agree.
    EXPECT_EQ(w->isEdge, w->floors.size() == 1u);
    EXPECT_EQ(w->node()->layer, BattleLayers::Wall);
  }
  EXPECT_EQ(edges, 10);

  // Links: below first, then above; neighbours share the wall between them.
  ChallengeWall& mid = *cell(1, 1).downWall;
  EXPECT_EQ(mid.belowFloor.get(), &cell(0, 1));
  EXPECT_EQ(mid.aboveFloor.get(), &cell(1, 1));
  ASSERT_EQ(mid.floors.size(), 2u);
  EXPECT_EQ(mid.floors[0].get(), &cell(0, 1));
  EXPECT_EQ(cell(0, 1).upWall.get(), &mid);
  ChallengeWall& side = *cell(0, 2).leftWall;
  EXPECT_EQ(side.belowFloor.get(), &cell(0, 1));
  EXPECT_EQ(side.aboveFloor.get(), &cell(0, 2));
  EXPECT_EQ(cell(0, 1).rightWall.get(), &side);
  // A cell's walls in creation order: its own two, then its right and upper neighbours'.
  ChallengeFloor& origin = cell(0, 0);
  EXPECT_EQ(origin.walls[0].get(), origin.downWall.get());
  EXPECT_EQ(origin.walls[1].get(), origin.leftWall.get());
  EXPECT_EQ(origin.walls[2].get(), origin.rightWall.get());
  EXPECT_EQ(origin.walls[3].get(), origin.upWall.get());
  // Roof and right walls have their one cell as belowFloor and nothing above.
  EXPECT_EQ(cell(1, 2).upWall->belowFloor.get(), &cell(1, 2));
  EXPECT_FALSE(cell(1, 2).upWall->aboveFloor);
  EXPECT_EQ(cell(0, 2).rightWall->belowFloor.get(), &cell(0, 2));
  EXPECT_FALSE(cell(0, 2).rightWall->aboveFloor);
  // Bottom and left edges have their cell above and nothing below.
  EXPECT_FALSE(origin.downWall->belowFloor);
  EXPECT_EQ(origin.leftWall->aboveFloor.get(), &origin);
}

TEST_F(GridTest, BlockedCellsAreNeverChosenNorEdgesAndLoseTheirOuterPictures) {
  ChallengeLevelScriptable l = MakeLevel(3, 2);
  // Indices count along the rows: 4 is 1 * 3 + 1 and 5 is 1 * 3 + 2.
  l.blockedFloor = {4, 5};  // row 1, columns 1 and 2
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  EXPECT_TRUE(cell(1, 1).isBlocked);
  EXPECT_TRUE(cell(1, 2).isBlocked);
  EXPECT_FALSE(cell(1, 0).isBlocked);

  for (auto& row : builder->floors)
    for (auto& f : row)
      if (!f->isBlocked) f->Open();

  for (auto& w : builder->allWalls) {
    bool touchesBlocked = false;
    for (auto& f : w->floors) touchesBlocked |= f->isBlocked;
    // Outside walls of open cells can be chosen too, so canBeChosen does not tell an edge from an
    // inner wall. A wall touching a blocked cell is neither choosable nor an edge, even on the
    // outline.
    EXPECT_EQ(w->canBeChosen, !touchesBlocked) << w->node()->name;
    if (touchesBlocked) {
      EXPECT_FALSE(w->isEdge) << w->node()->name;
    }
  }
  struct Case {
    ChallengeWall* wall;
    bool pictureOn;
  };
  // The picture stays while at least one side is an open cell, and goes when the wall has nothing
  // but blocked cells or the outside around it.
  const Case cases[] = {
      {cell(1, 1).leftWall.get(), true},    // open cell | blocked cell
      {cell(1, 1).downWall.get(), true},    // open cell below
      {cell(1, 2).leftWall.get(), false},   // between two blocked cells
      {cell(1, 2).rightWall.get(), false},  // blocked | outside
      {cell(1, 1).upWall.get(), false},     // roof over a blocked cell
      {cell(1, 0).upWall.get(), true},      // roof over an open cell
  };
  for (const Case& k : cases) EXPECT_EQ(k.wall->rend->enabled(), k.pictureOn) << k.wall->node()->name;
}

TEST_F(GridTest, StartFieldsAreRowThenColumnAndTheStartOccupantIsRemoved) {
  // Two columns and three rows, with the start at the top left. The shape is not square on
  // purpose: reading the fields as column, then row, would point at column 2, which does not
  // exist.
  ChallengeLevelScriptable l = MakeLevel(2, 3, /*startRow=*/2, /*startColumn=*/0);
  l.playerStrength = 7;
  builder->CreateLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  ChallengeFloor& s = cell(2, 0);
  ChallengePlayer* hero = builder->player.get();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(ChallengePlayer::instance, hero);
  EXPECT_EQ(hero->currentFloor.get(), &s);
  EXPECT_EQ(hero->strength, 7);
  EXPECT_EQ(hero->strengthText, "7");
  // The hero stands half a unit to the right of his cell's origin and slightly above its floor.
  ExpectNear(builder->startPlayerPosition, s.node()->position() + Vec3{0.5f, 0.025f, 0});
  ExpectNear(hero->node()->position(), builder->startPlayerPosition);
  EXPECT_TRUE(s.isOpen);
  ASSERT_EQ(builder->openedFloors.size(), 1u);
  EXPECT_EQ(builder->openedFloors[0].get(), &s);
  EXPECT_FALSE(s.enemy);
  EXPECT_TRUE(ctrl->allEnemies.empty());
  EXPECT_TRUE(ctrl->allFightEnemies.empty());
  EXPECT_FALSE(s.downWall->fallFloor->activeSelf());  // no intro from the roof: piece off again
  // The start cell is opened by the build, so its walls can be chosen at once, while the cell
  // below it stays closed.
  for (auto& w : s.walls) EXPECT_TRUE(w->canBeChosen);
  EXPECT_FALSE(cell(1, 0).isOpen);

  // The start occupant leaves the lists and the cell at once, but its node goes at the end of the
  // frame. That is why the children are looked through only after a frame has run.
  Node* startChildren = s.node();
  Frame();
  for (auto& ch : startChildren->children()) EXPECT_EQ(ch->GetComponent<ChallengeEnemy>(), nullptr);
  // The main game entry must report its start once and leave the counter of the challenge entry
  // alone.
  EXPECT_EQ(ctrl->startGameMainGameCalls, 1);
  EXPECT_EQ(ctrl->startGameCalls, 0);
  EXPECT_NEAR(builder->ground->position().y, -4.0f, kEps);
}

TEST_F(GridTest, EmptyStartCellIsTreatedAsAlreadyEmpty) {
  // Here the start holds nothing to remove. The one stick is in the neighbouring cell, and it must
  // stay listed, so clearing the start must not take another cell's enemy.
  ChallengeLevelScriptable l = MakeLevel(2, 2);
  l.allEnemies[0] = kEmpty;
  l.allEnemies[1] = {OppositeType::STICK, 0, 2};
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  EXPECT_TRUE(cell(0, 0).isOpen);
  ASSERT_EQ(ctrl->allEnemies.size(), 1u);
  EXPECT_EQ(ctrl->allEnemies[0].get(), cell(0, 1).enemy.get());
}

TEST_F(GridTest, OccupantsByKind) {
  // One row per kind of entry. "counted" means listed in allEnemies and "fights" listed in
  // allFightEnemies: a stick and a monster are in both, a girl and a treasure are counted but not
  // fought, and pickups and obstacles are in neither.
  struct Case {
    ChallengeEnemyData entry;
    const char* templateName;  // empty: nothing placed
    OppositeType placed;
    bool counted, fights;
    const char* shown;  // the number's text; null: the kind shows none and keeps strength 0
  };
  // The text is not always the plain number: an obstacle of 2 reads "-2", an item "x2" and a
  // divider "1/2". KEY, DOOR and the unlisted value 13 leave the cell empty without the level
  // being refused.
  const Case cases[] = {
      {{OppositeType::STICK, 4, 3}, "Stick", OppositeType::STICK, true, true, "3"},
      {{OppositeType::MONSTER, 2, 9}, "Monster 2", OppositeType::MONSTER, true, true, "9"},
      {{OppositeType::OBSTACLE, 0, 2}, "Obstacle", OppositeType::OBSTACLE, false, false, "-2"},
      {{OppositeType::WEAPON, 3, 1}, "Weapon", OppositeType::WEAPON, false, false, "1"},
      {{OppositeType::DIAMOND, 0, 0}, "Diamond", OppositeType::DIAMOND, false, false, nullptr},
      {{OppositeType::GIRL, 0, 4}, "Girl", OppositeType::GIRL, true, false, nullptr},
      {{OppositeType::TREASURE, 0, 4}, "Treasure", OppositeType::TREASURE, true, false, "4"},
      {{OppositeType::ITEM, 1, 2}, "Item", OppositeType::ITEM, false, false, "x2"},
      {{OppositeType::KEY, 0, 1}, "", OppositeType::KEY, false, false, nullptr},
      {{OppositeType::DOOR, 0, 1}, "", OppositeType::DOOR, false, false, nullptr},
      {{static_cast<OppositeType>(13), 0, 1}, "", OppositeType::KEY, false, false, nullptr},
      {{OppositeType::WEAPON_AD, 2, 1}, "WeaponAd", OppositeType::WEAPON_AD, false, false, "1"},
      {{OppositeType::DIV_OBS, 0, 2}, "DivObstacle", OppositeType::DIV_OBS, false, false, "1/2"},
      {{OppositeType::STICK_SKIN, 0, 6}, "StickSkin", OppositeType::STICK_SKIN, false, false, "6"},
  };
  const int n = static_cast<int>(std::size(cases));
  ChallengeLevelScriptable l = MakeLevel(n + 1, 1);
  // Shifted by one because cell 0 is the start: case i stands in column i + 1.
  for (int i = 0; i < n; ++i) l.allEnemies[i + 1] = cases[i].entry;
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);

  size_t counted = 0, fights = 0;
  for (int i = 0; i < n; ++i) {
    const Case& k = cases[i];
    ChallengeFloor& f = cell(0, i + 1);
    SCOPED_TRACE(i);
    if (!*k.templateName) {
      EXPECT_FALSE(f.enemy);
      continue;
    }
    ChallengeEnemy* e = f.enemy.get();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->node()->name, k.templateName);
    EXPECT_EQ(e->node()->parent(), f.node());
    EXPECT_EQ(e->enemyType, k.placed);
    EXPECT_EQ(e->currentFloor.get(), &f);
    // A kind without a number ignores the strength in its entry: the girl's row says 4, but she
    // keeps 0.
    EXPECT_EQ(e->strength, k.shown ? k.entry.strength : 0);
    EXPECT_EQ(e->enemyId, k.entry.enemyId);
    ASSERT_EQ(static_cast<bool>(e->strengthText), k.shown != nullptr);
    if (k.shown) {
      EXPECT_EQ(e->strengthText->text, k.shown);
    }
    // Occupants share one offset inside their cell, whatever their kind; only the girl and the
    // treasure are drawn larger, at 1.5.
    ExpectNear(e->node()->localPosition(), {BattleTemplates::OccupantRight, BattleTemplates::OccupantUp, 1});
    const float scale = (k.placed == OppositeType::GIRL || k.placed == OppositeType::TREASURE) ? 1.5f : 1.0f;
    EXPECT_NEAR(e->node()->localScale().x, scale, kEps);
    bool inEnemies = false, inFights = false;
    for (auto& r : ctrl->allEnemies) inEnemies |= r.get() == e;
    // The two lists hold different things: allEnemies refers to the enemy components and
    // allFightEnemies to their nodes, hence the two comparisons.
    for (auto& r : ctrl->allFightEnemies) inFights |= r.get() == e->node();
    EXPECT_EQ(inEnemies, k.counted);
    EXPECT_EQ(inFights, k.fights);
    counted += k.counted;
    fights += k.fights;
  }
  EXPECT_EQ(ctrl->allEnemies.size(), counted);  // the start cell's stick was removed
  EXPECT_EQ(ctrl->allFightEnemies.size(), fights);
  EXPECT_TRUE(builder->currentGirl);
  EXPECT_TRUE(builder->currentTreasure);
  ASSERT_EQ(builder->allWeaponChallenges.size(), 1u);
  ASSERT_EQ(builder->allWeaponAdChallenges.size(), 1u);
  EXPECT_EQ(builder->allWeaponChallenges[0]->weaponId, 3);
  // Body 0 is not owned, so its skin stands in the grid as a skin and its id is noted.
  EXPECT_EQ(builder->stickSkinIds, std::vector<int>{0});

  const Color lime = Color::Hex(0x8AC926);
  data->bodyData.skinDatas = {{0, "body_00", 0, PaymentMethod::Coin, Color::White(), "Stick"},
                              {2, "body_02", 0, PaymentMethod::Coin, lime, "Lime"}};
  // The colour is looked up by skin id and not by position: id 2 is the second of two entries, so
  // used as an index it would lie outside the list. Both kinds of weapon take the colour.
  builder->ChangeColor(2);
  EXPECT_EQ(builder->allWeaponChallenges[0]->rend->color, lime);
  EXPECT_EQ(builder->allWeaponAdChallenges[0]->rend->color, lime);
}

TEST_F(GridTest, OwnedBodySkinBecomesAnAdWeaponWithTheSameNumbers) {
  ChallengeLevelScriptable l = MakeLevel(3, 1);
  l.allEnemies[1] = {OppositeType::STICK_SKIN, 1, 8};  // body 1 is owned
  l.allEnemies[2] = {OppositeType::STICK_SKIN, 2, 5};  // body 2 is not
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);

  // The cast checks the class itself, not just the type field. The skin entry {1, 8} becomes an ad
  // weapon that keeps strength 8 and uses body id 1 as its weapon id, yet it is not entered in
  // allWeaponAdChallenges.
  auto* owned = dynamic_cast<WeaponAdChallenge*>(cell(0, 1).enemy.get());
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->enemyType, OppositeType::WEAPON_AD);
  EXPECT_EQ(owned->strength, 8);
  EXPECT_EQ(owned->weaponId, 1);
  EXPECT_TRUE(builder->allWeaponAdChallenges.empty());

  ChallengeEnemy* skin = cell(0, 2).enemy.get();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->enemyType, OppositeType::STICK_SKIN);
  EXPECT_EQ(dynamic_cast<WeaponChallenge*>(skin), nullptr);
  // Only the skin that is still for the taking is noted; body 1 was replaced and is missing here.
  EXPECT_EQ(builder->stickSkinIds, std::vector<int>{2});
}

TEST_F(GridTest, ClaimedDiamondBlocksItsCellOnlyInTheMainGame) {
  struct Case {
    bool mainGame, claimed;
    int hud;  // -1: no HUD callback, 0/1: what it answers
    bool blocked;
  };
  // Blocking needs both the main game and a claim for the current level. When a HUD callback is
  // present its answer decides: in the last row the level is built through the main game entry,
  // but the callback says no and the diamond stays.
  const Case cases[] = {
      {true, true, -1, true}, {true, false, -1, false}, {false, true, -1, false},
      {true, true, 1, true},  {true, true, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.mainGame << k.claimed << k.hud);
    SetUp();
    record().level = 3;
    // Level 3 is either in the list or not. The 1 is there in both cases to show that a claim for
    // another level does not block the cell.
    record().diamonLevelClaimed = k.claimed ? std::vector<int>{1, 3} : std::vector<int>{1};
    // Lives to the end of the loop body, after TearDown has reset the engine, so the builder does
    // not outlast the host it calls.
    TestBattleHost host;
    host.mainHud = k.hud == 1;
    if (k.hud >= 0) host.For(builder);
    ChallengeLevelScriptable l = MakeLevel(3, 2);
    l.allEnemies[4] = {OppositeType::DIAMOND, 0, 0};
    if (k.mainGame) {
      builder->InitLevelMainGame(l);
    } else {
      // The level sits second in the list and challengeLevel = 1 selects it, so the index counts
      // from zero. The first entry is smaller, and cell(1, 1) would not exist if it were built by
      // mistake.
      builder->challengeLevels = {MakeLevel(2, 1), l};
      record().challengeLevel = 1;
      builder->InitLevel();
    }
    ASSERT_TRUE(builder->isBuilt);
    ChallengeFloor& f = cell(1, 1);
    EXPECT_EQ(f.isBlocked, k.blocked);
    EXPECT_EQ(static_cast<bool>(f.enemy), !k.blocked);
    EXPECT_EQ(f.upWall->rend->enabled(), !k.blocked);
    if (k.blocked) {
      // The search includes the cell's own node: one result is the cell and the other is the cover
      // placed on it.
      ASSERT_EQ(f.node()->GetComponentsInChildren<ChallengeFloor>().size(), 2u);  // the blocked cover
      EXPECT_FALSE(f.leftWall->isEdge || f.leftWall->canBeChosen);
    }
    TearDown();
  }
}

// The start cell is emptied for the hero in any case, and a claimed diamond there must not turn it
// into a blocked cell, or he could not leave it.
TEST_F(GridTest, ClaimedDiamondInTheStartCellDoesNotWallTheHeroIn) {
  record().level = 2;
  record().diamonLevelClaimed = {2};
  ChallengeLevelScriptable l = MakeLevel(2, 2);
  l.allEnemies[0] = {OppositeType::DIAMOND, 0, 0};
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  EXPECT_FALSE(cell(0, 0).isBlocked);
  EXPECT_FALSE(cell(0, 0).enemy);
  EXPECT_TRUE(cell(0, 0).rightWall->canBeChosen);
}

TEST_F(GridTest, ClaimedDiamondOnTheOnlyWayLeavesItsCellOpenAndEmpty) {
  // Start, diamond, then the one stick: blocked, the stick could never be reached.
  record().level = 5;
  record().diamonLevelClaimed = {5};
  // A strip one cell high has no way round. In a wider grid the claimed cell could be closed, but
  // here blocking gives way, and the cell becomes an ordinary empty one that the hero can walk
  // through.
  ChallengeLevelScriptable l = MakeLevel(3, 1);
  l.allEnemies[1] = {OppositeType::DIAMOND, 0, 0};
  l.allEnemies[2] = {OppositeType::STICK, 0, 2};
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  EXPECT_FALSE(cell(0, 1).isBlocked);
  EXPECT_FALSE(cell(0, 1).enemy);  // no second diamond to collect
  EXPECT_TRUE(cell(0, 1).leftWall->canBeChosen);
}

TEST_F(GridTest, TreasureGoesOnTheRoofOnlyWhenTheGridHasNone) {
  for (bool inGrid : {true, false}) {
    SCOPED_TRACE(inGrid);
    SetUp();
    ChallengeLevelScriptable l = MakeLevel(3, 2);
    l.challengeType = ChallengeType::FIND_THE_TREASURE;
    // Index 5 is row 1, column 2, the top right cell.
    if (inGrid) l.allEnemies[5] = {OppositeType::TREASURE, 0, 0};
    builder->InitLevelMainGame(l);
    ASSERT_TRUE(builder->isBuilt);
    Node* roof = builder->floorAboveAll.get();
    // The roof node is scaled by the full grid width, so positions on it are fractions of that
    // width: x = 0.8 lies at -width / 2 + 0.8 * width, which is 0.3 widths right of the centre.
    const float fd = builder->floorDistance, width = fd * 3;
    if (inGrid) {
      EXPECT_TRUE(builder->currentTreasure);
      EXPECT_FALSE(builder->finalTreasure);
      // With the treasure in the grid the roof node is left as it was: no scale, no shift and no
      // children.
      ExpectNear(roof->localScale(), {1, 1, 1});
      ExpectNear(roof->position(), {0, 0, 0});
      EXPECT_EQ(roof->childCount(), 0u);
    } else {
      EXPECT_FALSE(builder->currentTreasure);
      ASSERT_TRUE(builder->finalTreasure);
      ExpectNear(roof->localScale(), {width, width, width});
      ExpectNear(roof->position(), {-width * 0.5f, fd * 2 - 3.5f, 1});
      EXPECT_EQ(builder->finalTreasure->node()->parent(), roof);
      ExpectNear(builder->finalTreasure->node()->localPosition(), {0.8f, 0, 1});
      EXPECT_NEAR(builder->finalTreasure->node()->position().x, -width * 0.5f + 0.8f * width, kEps);
    }
    EXPECT_FALSE(builder->player->currentFloor->downWall->fallFloor->activeSelf());
    TearDown();
  }
}

TEST_F(GridTest, RoofGoalsAndTheOpeningPosition) {
  // Lists what the opening looks like for each goal before play starts. The real strength is 5 in
  // each row; only the number shown differs, being one less than the boss's 20 for the two boss
  // goals.
  struct Case {
    ChallengeType goal;
    int shown;     // number the hero shows first
    bool onRoof;   // hero re-parented to the roof
    bool pieceOn;  // falling-floor piece under the start cell stays on
  };
  const Case cases[] = {
      {ChallengeType::KILL_ALL_ENEMIES, 5, false, false},  {ChallengeType::KILL_GIANT_BOSS, 19, false, true},
      {ChallengeType::RESCUE_THE_GIRL, 5, true, true},     {ChallengeType::CLAIM_THE_DIAMOND, 5, false, false},
      {ChallengeType::KILL_GIANT_RAINBOW, 19, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.goal));
    // Must be set before SetUp, which passes the art to the battle. Without the rigs there would
    // be no animation names to compare.
    withArt = true;
    SetUp();
    ChallengeLevelScriptable l = MakeLevel(3, 2);
    l.challengeType = k.goal;
    l.bossData = {1, 20};
    builder->InitLevelMainGame(l);
    ASSERT_TRUE(builder->isBuilt);
    ChallengePlayer* hero = builder->player.get();
    Node* roof = builder->floorAboveAll.get();
    const float fd = builder->floorDistance;
    EXPECT_EQ(hero->strength, 5);
    EXPECT_EQ(hero->strengthText, std::to_string(k.shown));
    EXPECT_EQ(hero->node()->parent() == roof, k.onRoof);
    EXPECT_EQ(cell(0, 0).downWall->fallFloor->activeSelf(), k.pieceOn);
    // The Init call builds the level but does not start play, so neither counter may have moved.
    EXPECT_EQ(ctrl->startGameCalls + ctrl->startGameMainGameCalls, 0);

    switch (k.goal) {
      case ChallengeType::KILL_GIANT_BOSS: {
        BossChallenge* boss = builder->currentBoss.get();
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->node()->name, "Boss 1");
        EXPECT_EQ(boss->node()->parent(), roof);
        EXPECT_EQ(boss->strength, 20);
        ExpectNear(boss->node()->localPosition(), {0.8f, 0.012f, 1});
        // The roof is scaled by 3 * fd, and the boss undoes the fd part with 1 / fd. That leaves
        // 3, the number of columns, whatever the floor distance is.
        EXPECT_NEAR(boss->node()->localScale().x, 1 / fd, kEps);
        EXPECT_NEAR(boss->node()->lossyScale().x, 3, kEps);  // X times its template size
        ASSERT_EQ(ctrl->allFightEnemies.size(), 1u);
        EXPECT_EQ(ctrl->allFightEnemies[0].get(), boss->node());
        // The hero is not under the roof node here, so the gap of 3 is in world units. For the
        // girl and the rainbow boss he is, and his place is checked in roof fractions instead.
        ExpectNear(hero->node()->position(), boss->node()->position() - Vec3{3, 0, 0});
        break;
      }
      case ChallengeType::KILL_GIANT_RAINBOW:
        ASSERT_TRUE(builder->rainbowBoss && builder->helpGirl);
        ExpectNear(builder->rainbowBoss->node()->localPosition(), {0.55f, 0.012f, 1});
        ExpectNear(builder->helpGirl->node()->localPosition(), {0.95f, 0, 1});  // clear of the boss
        EXPECT_EQ(Playing(builder->helpGirl->girlSkeleton), "help");
        // The held girl is not an opponent, so the boss is the single entry in the fight list.
        ASSERT_EQ(ctrl->allFightEnemies.size(), 1u);
        ExpectNear(hero->node()->localPosition(), {0.1f, 0, 0});
        break;
      case ChallengeType::RESCUE_THE_GIRL:
        ASSERT_TRUE(builder->finalGirl);
        ExpectNear(builder->finalGirl->node()->localPosition(), {0.7f, 0, 1});
        EXPECT_EQ(Playing(builder->finalGirl->girlSkeleton), "idle");
        ExpectNear(hero->node()->localPosition(), {0.3f, 0, 0});
        break;
      case ChallengeType::CLAIM_THE_DIAMOND:
        ASSERT_TRUE(builder->finalDiamond);
        ExpectNear(builder->finalDiamond->node()->localPosition(), {0.8f, 0, 1});
        break;
      default:
        // Killing all enemies has no goal on the roof, so the node keeps its plain scale and stays
        // empty.
        EXPECT_EQ(roof->childCount(), 0u);
        ExpectNear(roof->localScale(), {1, 1, 1});
        break;
    }
    EXPECT_EQ(builder->GetTargetType(), k.goal);
    TearDown();
  }
}

TEST_F(GridTest, GirlInTheGridKeepsTheHeroInTheStartCell) {
  ChallengeLevelScriptable l = MakeLevel(2, 2);
  l.challengeType = ChallengeType::RESCUE_THE_GIRL;
  // Index 3 is row 1, column 1. A girl in the grid replaces the one on the roof, so there is no
  // opening up there: the hero stays without a parent and the falling piece is off.
  l.allEnemies[3] = {OppositeType::GIRL, 0, 1};
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);
  EXPECT_FALSE(builder->finalGirl);
  EXPECT_EQ(builder->player->node()->parent(), nullptr);
  EXPECT_FALSE(cell(0, 0).downWall->fallFloor->activeSelf());
}

TEST_F(GridTest, PositionsFollowTheFloorDistance) {
  // Has to be set before the build, since cell positions are worked out from it once.
  builder->floorDistance = 2.0f;
  ChallengeLevelScriptable l = MakeLevel(3, 2);
  builder->challengeLevels = {l};
  builder->CreateLevel();
  ASSERT_TRUE(builder->isBuilt);
  EXPECT_EQ(ctrl->startGameCalls, 1);
  EXPECT_FALSE(builder->isMainGame);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // The grid is centred on x = 0: three cells of 2 are 6 wide, so columns start at -3, 2
      // apart. Rows start at -3.5 and rise by the same distance.
      ExpectNear(cell(r, c).node()->position(), {2.0f * c - 3.0f, 2.0f * r - 3.5f, 1});
      ExpectNear(cell(r, c).downWall->node()->localPosition(), {0.7125f, 0, 0});
      ExpectNear(cell(r, c).leftWall->node()->localPosition(), {0, 0.7125f, 0});
    }
  // Roof and right walls hang under the last cell, one floor distance away from its origin, while
  // lower and left walls start at the origin.
  ExpectNear(cell(1, 2).upWall->node()->localPosition(), {0.7125f, 2, 0});
  ExpectNear(cell(0, 2).rightWall->node()->localPosition(), {2, 0.7125f, 0});
  // In world terms: the cell in column 2 begins at 2 * 2 - 3 = 1, and its right wall is 2 further
  // on, at x = 3.
  ExpectNear(cell(0, 2).rightWall->node()->position(), {2 * 2 - 3 + 2, 0.7125f - 3.5f, 1});
  OrthoCamera* cam = OrthoCamera::Main();
  ASSERT_NE(cam, nullptr);
  // The camera looks at the middle of the grid: half of two rows of 2 is 2, less the 3.5 the grid
  // starts below zero, gives y = -1.5.
  ExpectNear(cam->node()->position(), {0, 2.0f * 2 * 0.5f - 3.5f, -10});
  EXPECT_FLOAT_EQ(cam->orthographicSize, 6);
}

TEST_F(GridTest, MalformedDefinitionsAreRefusedWithNothingBuilt) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the edits capture nothing. Each one breaks a
    // valid 3 by 2 level in a single place, so a refusal can be put down to that edit.
    void (*edit)(ChallengeLevelScriptable&);
  };
  const Case cases[] = {
      {"too few entries", [](ChallengeLevelScriptable& l) { l.allEnemies.pop_back(); }},
      {"start row outside", [](ChallengeLevelScriptable& l) { l.xPlayerStart = 2; }},
      {"start column outside", [](ChallengeLevelScriptable& l) { l.yPlayerStart = 3; }},
      {"negative start", [](ChallengeLevelScriptable& l) { l.yPlayerStart = -1; }},
      {"no rows", [](ChallengeLevelScriptable& l) { l.yNumFloor = 0; }},
      {"blocked start", [](ChallengeLevelScriptable& l) { l.blockedFloor = {0}; }},
      {"monster id",
       [](ChallengeLevelScriptable& l) {
         // Three monster kinds are made by CreateBattle(3, 2), with ids 0 to 2, so 3 is the first
         // id out of range.
         l.allEnemies[2] = {OppositeType::MONSTER, 3, 1};
       }},
      {"negative monster id",
       [](ChallengeLevelScriptable& l) {
         l.allEnemies[2] = {OppositeType::MONSTER, -1, 1};
       }},
      {"body skin id",
       [](ChallengeLevelScriptable& l) {
         l.allEnemies[2] = {OppositeType::STICK_SKIN, 3, 1};
       }},
      {"boss id",
       [](ChallengeLevelScriptable& l) {
         l.challengeType = ChallengeType::KILL_GIANT_BOSS;
         l.bossData.bossId = 3;  // two giant bosses and the rainbow boss: 0..2
       }},
      {"rainbow boss id",
       [](ChallengeLevelScriptable& l) {
         l.challengeType = ChallengeType::KILL_GIANT_RAINBOW;
         l.bossData.bossId = -1;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    // Counted before the attempt and compared afterwards: a refused level must not leave half a
    // grid in the scene.
    const size_t roots = SceneManager::active()->rootCount();
    ChallengeLevelScriptable l = MakeLevel(3, 2);
    k.edit(l);
    // CheckLevel reports the problem as text, and an empty text means that the level is accepted.
    // The build below must then refuse the same level, log an error and not start play.
    EXPECT_FALSE(builder->CheckLevel(l, true).empty());
    testing::LogCapture log;
    builder->CreateLevelMainGame(l);
    EXPECT_NE(log.text().find("error|ChallengeLevelManager: level refused: "), std::string::npos) << log.text();
    EXPECT_FALSE(builder->isBuilt);
    EXPECT_TRUE(builder->floors.empty());
    EXPECT_TRUE(builder->allWalls.empty());
    EXPECT_FALSE(builder->player);
    EXPECT_EQ(SceneManager::active()->rootCount(), roots);
    EXPECT_TRUE(ctrl->allEnemies.empty());
    EXPECT_EQ(ctrl->startGameMainGameCalls, 0);
    TearDown();
  }

  // The last pass of the loop tore the battle down, so a new one is needed. Index 1 in a list of
  // one level is out of range, and the build is refused instead of falling back to level 0.
  SetUp();
  builder->challengeLevels = {MakeLevel(3, 2)};
  record().challengeLevel = 1;  // no wrap
  builder->CreateLevel();
  EXPECT_FALSE(builder->isBuilt);
  EXPECT_EQ(ctrl->startGameCalls, 0);
}

TEST_F(GridTest, OneBuildPerScene) {
  builder->InitLevelMainGame(MakeLevel(2, 2));
  ASSERT_TRUE(builder->isBuilt);
  // The second call must change nothing. The walls stay at 12, as made for 2 by 2, where a 3 by 3
  // grid would have 24, and play is not started either.
  builder->CreateLevelMainGame(MakeLevel(3, 3));
  EXPECT_EQ(builder->allWalls.size(), 2u * 2 * 2 + 2 + 2);
  EXPECT_EQ(ctrl->startGameMainGameCalls, 0);
}

TEST_F(GridTest, WallHintsAndFallingFloor) {
  builder->InitLevelMainGame(MakeLevel(2, 1));
  ASSERT_TRUE(builder->isBuilt);
  ChallengeWall& w = *cell(0, 1).leftWall;
  // An uncommon colour shows that the hint touches the alpha alone: it drops to 0.3 and goes back
  // to 1, while red, green and blue stay.
  w.rend->color = Color(0.2f, 0.4f, 0.6f, 1);
  w.Recommend();
  EXPECT_TRUE(w.isRecommend);
  EXPECT_TRUE(w.recommend->activeSelf());
  EXPECT_EQ(w.color(), Color(0.2f, 0.4f, 0.6f, 0.3f));
  w.StopRecommend();
  EXPECT_FALSE(w.isRecommend);
  EXPECT_FALSE(w.recommend->activeSelf());
  EXPECT_EQ(w.color(), Color(0.2f, 0.4f, 0.6f, 1));

  ChallengeWall& floorWall = *cell(0, 1).downWall;
  FallFloor* piece = floorWall.fallFloor->GetComponent<FallFloor>();
  ASSERT_NE(piece, nullptr);
  ChallengePlayer* hero = builder->player.get();
  // The falling piece hits at most once each time it is turned on. A contact while it is hidden
  // does nothing, the first one after TurnOnFloor counts and ends its collisions, and the repeated
  // contact leaves the count at 1.
  piece->OnContactBegin(hero->node());  // hidden: nothing
  EXPECT_EQ(hero->hitByFloorCount, 0);
  floorWall.TurnOnFloor();
  EXPECT_TRUE(piece->CanCollide());
  piece->OnContactBegin(hero->node());
  piece->OnContactBegin(hero->node());
  EXPECT_EQ(hero->hitByFloorCount, 1);
  EXPECT_FALSE(piece->CanCollide());
  floorWall.TurnOffFloor();
  EXPECT_FALSE(floorWall.fallFloor->activeSelf());
}

}  // namespace
}  // namespace tb
