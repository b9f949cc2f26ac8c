// The rules' grid model and the level builder's scene must describe the same tower: the same walls in
// the same order with the same links and flags, the same occupants, the same counted list.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/rules/GridModel.h"
#include "game/foundation/DataManager.h"
#include "tests/battle/RulesFixtures.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

using namespace fixtures;

// A null link becomes -1, the model's own mark for a side with no cell, so both sides compare as
// plain integers. Cells are numbered row by row: column 1 of row 2 in this four-column level is 9.
int IndexOf(const GridModel& m, const Ref<ChallengeFloor>& f) { return f ? m.CellIndex(f->xFloor, f->yFloor) : -1; }

TEST(RulesBuilderTest, ModelMatchesTheBuiltScene) {
  Engine::Reset();
  SceneManager::Register("Battle", [](Scene&) {});
  ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
  testing::MapStore store;
  auto data = std::make_unique<DataManager>(store);
  ChallengeLevelManager* builder = BattleTemplates::CreateBattle(3, 2);
  // The test keeps ownership through the unique_ptr, so data has to outlive the builder's use of
  // this pointer.
  builder->dataManager = data.get();
  Data& record = *data->dataSaved;
  // Only body 1 is owned, so Skin(3, 1) turns into an ad weapon while Skin(3, 2) stays a skin.
  record.listBodyUnlocked = {false, true, false};
  record.level = 7;
  record.diamonLevelClaimed = {7};

  // The start is row 1, column 2, so S(9) stands in the hero's cell and is dropped uncounted.
  ChallengeLevelScriptable l = Level(
      6, 1, 2,
      {{S(2), Obs(1), Gem(), fixtures::Skin(3, 1)}, {M(4), Div(2), S(9), fixtures::Skin(3, 2)}, {Item(2), Wpn(3, 1), AdWpn(5, 1), Chest()}},
      ChallengeType::FIND_THE_TREASURE);
  // 5 = 1 * 4 + 1, the cell holding Div(2).
  l.blockedFloor = {5};
  builder->InitLevelMainGame(l);
  ASSERT_TRUE(builder->isBuilt);

  GridModelInputs in;
  in.listBodyUnlocked = record.listBodyUnlocked;
  // Set by hand to mirror the record above, where level 7 is already in the claimed list.
  in.diamondAlreadyClaimed = true;
  const GridModel m = Model(l, in);

  // Fatal, because the loop indexes the builder's list by the model's count.
  ASSERT_EQ(m.walls.size(), builder->allWalls.size());
  for (size_t i = 0; i < m.walls.size(); ++i) {
    SCOPED_TRACE(i);
    const ChallengeWall& w = *builder->allWalls[i];
    EXPECT_EQ(m.walls[i].wallType, w.wallType);
    EXPECT_EQ(m.walls[i].belowCell, IndexOf(m, w.belowFloor));
    EXPECT_EQ(m.walls[i].aboveCell, IndexOf(m, w.aboveFloor));
    EXPECT_EQ(m.walls[i].isEdge, w.isEdge);
    EXPECT_EQ(m.walls[i].canBeChosen, w.canBeChosen);
  }
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.columns; ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
      const ChallengeFloor& f = *builder->floors[r][c];
      const GridCell& g = m.Cell(c, r);
      EXPECT_EQ(g.isBlocked, f.isBlocked);
      EXPECT_EQ(g.isOpen, f.isOpen);
      // Stops here on a mismatch, before a null enemy could be dereferenced below.
      ASSERT_EQ(g.occupant.has_value(), static_cast<bool>(f.enemy));
      if (g.occupant) {
        EXPECT_EQ(g.occupant->kind, f.enemy->enemyType);
        EXPECT_EQ(g.occupant->strength, f.enemy->strength);
      }
    }
  }
  EXPECT_EQ(m.heroCell, IndexOf(m, builder->player->currentFloor));
  EXPECT_EQ(CountedLeft(m), static_cast<int>(ChallengeCoreGameManager::instance->allEnemies.size()));
  // The grid already holds a chest, so this treasure goal leaves the roof empty.
  EXPECT_EQ(m.roof, builder->finalTreasure ? RoofTarget::Treasure : RoofTarget::None);
  Engine::Reset();
}

}  // namespace
}  // namespace tb
