/*
 * Turns one level description into the battle scene: the cells, their occupants, the walls between
 * them, the goal on the roof, the hero and the camera. Build is the gate for both modes. It has
 * CheckLevel vet the whole level first, then runs the setup steps, which dereference templates and
 * index lists without checking again. The steps share currentChallengeLevel, floors and allWalls,
 * and each reads what earlier ones left, so their order matters. Opponents are also registered
 * with the battle controller, which runs the game from there.
 */
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/BattleHost.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/battle/rules/Solver.h"
#include "game/foundation/DataManager.h"

namespace tb {

namespace {

// Half the default pitch: puts each wall on the middle of a side of the cell.
constexpr float kWallOffset = 0.7125f;
// World height of row 0's origin. Tower, roof and camera add their own offsets to it, so they move
// together when it changes.
constexpr float kGroundFloorY = -3.5f;

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsBossGoal(ChallengeType t) {
  return t == ChallengeType::KILL_GIANT_BOSS || t == ChallengeType::KILL_GIANT_RAINBOW;
}

// Removes all entries that point at the target, not just the first. It matches on pointer
// identity, so a target that isn't listed leaves the list as it was.
template <class T>
void EraseRef(std::vector<Ref<T>>& list, const T* target) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<T>& r) { return r.raw() == target; }), list.end());
}

}  // namespace

// Points into the manager's own saved record, not at a copy, and is null when the manager or its
// record is absent. Callers must test it before use.
Data* ChallengeLevelManager::Record() const {
  if (!dataManager || !dataManager->dataSaved) return nullptr;
  return &*dataManager->dataSaved;
}

ChallengeCoreGameManager* ChallengeLevelManager::Controller() const {
  return ChallengeCoreGameManager::Exists() ? ChallengeCoreGameManager::instance : nullptr;
}

// Despite the names, xPlayerStart is the row and yPlayerStart the column. The same reading is used
// in CheckLevel and SetUpPlayer and has to stay alike in all three.
bool ChallengeLevelManager::IsStartCell(int row, int column) const {
  return row == currentChallengeLevel.xPlayerStart && column == currentChallengeLevel.yPlayerStart;
}

// The registered host decides whether this counts as the main game, and isMainGame is only the
// fallback. Build must therefore set isMainGame before the setup steps call this. Without a save
// record no diamond counts as claimed.
bool ChallengeLevelManager::DiamondAlreadyClaimed() const {
  const BattleHost* host = RegisteredBattleHost();
  const bool mainHud = host ? host->HasMainGameHud() : isMainGame;
  const Data* data = Record();
  return mainHud && data && Contains(data->diamonLevelClaimed, data->level);
}

// Returns an empty string for a level that can be built, otherwise the reason for refusing it. It
// changes nothing, so a refusal leaves the scene untouched. A new occupant kind or goal that needs
// a template must be checked here, because the setup steps dereference templates directly.
std::string ChallengeLevelManager::CheckLevel(const ChallengeLevelScriptable& level, bool mainGame) const {
  const int X = level.xNumFloor, Y = level.yNumFloor;
  if (!Controller()) return "no battle controller in the scene";
  if (!floorTemplate || !blockedFloorTemplate) return "a floor template is missing";
  if (!xWallTemplate || !yWallTemplate) return "a wall template is missing";
  if (!playerTemplate) return "the player template is missing";
  if (X <= 0 || Y <= 0)
    return fmt::format("the grid must have at least one column and one row (xNumFloor {}, yNumFloor {})", X, Y);
  // The product is taken in long long so that large dimensions can't overflow the comparison. A
  // 3x4 grid needs 12 entries; a list of 13 passes, and the extra one is never read.
  if (static_cast<long long>(level.allEnemies.size()) < static_cast<long long>(X) * Y)
    return fmt::format("allEnemies holds {} entries, the {}x{} grid needs {}", level.allEnemies.size(), X, Y, X * Y);
  // The row is bounded by Y and the column by X, which looks crossed only because of the field
  // names.
  if (level.xPlayerStart < 0 || level.xPlayerStart >= Y || level.yPlayerStart < 0 || level.yPlayerStart >= X)
    return fmt::format("start cell (row {}, column {}) is outside the {}x{} grid", level.xPlayerStart,
                       level.yPlayerStart, X, Y);
  // Cells are numbered row by row: with 3 columns, row 2, column 1 is 2 * 3 + 1 = 7. The entries
  // of allEnemies use the same numbering.
  if (Contains(level.blockedFloor, level.xPlayerStart * X + level.yPlayerStart)) return "the start cell is blocked";

  const Data* data = Record();
  const BattleHost* host = RegisteredBattleHost();
  // Uses the parameter, because isMainGame is assigned only after this check has passed.
  const bool mainHud = host ? host->HasMainGameHud() : mainGame;
  bool gridTreasure = false, gridGirl = false;
  for (int r = 0; r < Y; ++r) {
    for (int c = 0; c < X; ++c) {
      const int index = r * X + c;
      // A blocked cell gets no occupant, so its entry may hold anything, even an id out of range.
      if (Contains(level.blockedFloor, index)) continue;
      const ChallengeEnemyData& e = level.allEnemies[index];
      const std::string where = fmt::format("cell {} (row {}, column {}): ", index, r, c);
      bool templateMissing = false;
      switch (e.oppositeType) {
        case OppositeType::STICK:
          templateMissing = !stickTemplate;
          break;
        case OppositeType::MONSTER:
          if (e.enemyId < 0 || e.enemyId >= static_cast<int>(monsterTemplates.size()))
            return fmt::format("{}monster id {} out of range ({} monster templates)", where, e.enemyId,
                               monsterTemplates.size());
          // Safe to index only after the range check above; a slot inside the range can still be
          // empty.
          templateMissing = !monsterTemplates[e.enemyId];
          break;
        case OppositeType::OBSTACLE:
          templateMissing = !obsTemplate;
          break;
        case OppositeType::WEAPON:
          templateMissing = !weaponTemplate;
          break;
        case OppositeType::DIAMOND:
          // The record matters only where a claimed diamond can change the cell. Outside the main
          // game the diamond is placed without looking at the save.
          if (mainHud && !data) return fmt::format("{}no save record to check the claimed diamonds", where);
          templateMissing = !diamondTemplate;
          break;
        case OppositeType::GIRL:
          // Remembered for the goal check below: a girl standing in the grid makes a roof girl,
          // and so the roof, unnecessary. The treasure flag works the same way.
          gridGirl = true;
          templateMissing = !girlTemplate;
          break;
        case OppositeType::TREASURE:
          gridTreasure = true;
          templateMissing = !treasureTemplate;
          break;
        case OppositeType::ITEM:
          templateMissing = !itemTemplate;
          break;
        case OppositeType::WEAPON_AD:
          templateMissing = !weaponAdTemplate;
          break;
        case OppositeType::DIV_OBS:
          templateMissing = !divObsTemplate;
          break;
        case OppositeType::STICK_SKIN: {
          if (!data) return fmt::format("{}no save record to check the owned body skins", where);
          if (e.enemyId < 0 || e.enemyId >= static_cast<int>(data->listBodyUnlocked.size()))
            return fmt::format("{}body skin id {} out of range ({} body skins)", where, e.enemyId,
                               data->listBodyUnlocked.size());
          // An owned skin is replaced by an ad weapon, so the save decides which of the two
          // templates this cell needs. SetUpEnemies must make the same choice.
          templateMissing = data->listBodyUnlocked[e.enemyId] ? !weaponAdTemplate : !stickSkinTemplate;
          break;
        }
        default:
          break;  // KEY, DOOR and unknown kinds leave the cell empty
      }
      if (templateMissing)
        return fmt::format("{}no template for occupant kind {}", where, static_cast<int>(e.oppositeType));
    }
  }

  // Boss and diamond goals need the roof in every case. Treasure and girl goals need it only when
  // the grid holds none, matching the early exits in SetUpFinal.
  switch (level.challengeType) {
    case ChallengeType::KILL_GIANT_BOSS:
    case ChallengeType::KILL_GIANT_RAINBOW: {
      const int id = level.bossData.bossId;
      if (id < 0 || id >= static_cast<int>(bossTemplates.size()))
        return fmt::format("boss id {} out of range ({} boss templates)", id, bossTemplates.size());
      if (!bossTemplates[id]) return fmt::format("boss template {} is missing", id);
      if (level.challengeType == ChallengeType::KILL_GIANT_RAINBOW && !girlTemplate)
        return "the girl template is missing";
      if (!floorAboveAll) return "the roof is missing";
      break;
    }
    case ChallengeType::FIND_THE_TREASURE:
      if (!gridTreasure && (!treasureTemplate || !floorAboveAll)) return "no treasure template or roof";
      break;
    case ChallengeType::RESCUE_THE_GIRL:
      if (!gridGirl && (!girlTemplate || !floorAboveAll)) return "no girl template or roof";
      break;
    case ChallengeType::CLAIM_THE_DIAMOND:
      if (!diamondTemplate || !floorAboveAll) return "no diamond template or roof";
      break;
    case ChallengeType::KILL_ALL_ENEMIES:
      break;
    default:
      return fmt::format("unknown challenge type {}", static_cast<int>(level.challengeType));
  }
  return {};
}

// Returns false with the reason logged, either when a level already stands here or when CheckLevel
// objects. Nothing is torn down for a second build, hence the test of floors and allWalls besides
// isBuilt.
bool ChallengeLevelManager::Build(const ChallengeLevelScriptable& level, bool mainGame) {
  if (isBuilt || !floors.empty() || !allWalls.empty()) {
    spdlog::error("ChallengeLevelManager: a level is already built in this scene; load the scene again");
    return false;
  }
  const std::string why = CheckLevel(level, mainGame);
  if (!why.empty()) {
    spdlog::error("ChallengeLevelManager: level refused: {}", why);
    return false;
  }
  // Takes a copy, so the setup steps don't depend on the caller's level staying alive.
  currentChallengeLevel = level;
  isMainGame = mainGame;
  // Enemies come before walls because a claimed diamond may block its cell, and the walls read
  // that flag. The goal comes after the enemies because a treasure or girl in the grid replaces
  // the one on the roof. The player comes last: he needs the start cell's walls and, for some
  // goals, the roof and its boss or girl.
  SetUpTower();
  SetUpEnemies();
  SetUpWalls();
  SetUpFinal();
  SetUpPlayer();
  if (mainGame)
    SetUpCameraMainGame();
  else
    SetUpCamera();
  isBuilt = true;
  return true;
}

// Builds the challenge that the save record points at. The index comes from saved data and may not
// fit the current list, so it is checked before use.
bool ChallengeLevelManager::BuildChallenge() {
  const Data* data = Record();
  if (!data) {
    spdlog::error("ChallengeLevelManager: level refused: no save record");
    return false;
  }
  const int index = data->challengeLevel;
  if (index < 0 || index >= static_cast<int>(challengeLevels.size())) {
    spdlog::error("ChallengeLevelManager: level refused: challenge level {} out of range ({} levels)", index,
                  challengeLevels.size());
    return false;
  }
  return Build(challengeLevels[index], false);
}

// On success the ground keeps its x but is put at height -4, half a unit under the bottom row's
// origin at -3.5. A refused level leaves it where it was.
bool ChallengeLevelManager::BuildMainGame(const ChallengeLevelScriptable& challengeLevel) {
  if (!Build(challengeLevel, true)) return false;
  if (ground) {
    const Vec3 p = ground->position();
    ground->SetPosition({p.x, -4.0f, 0.0f});
  }
  return true;
}

void ChallengeLevelManager::InitLevel() { BuildChallenge(); }

// Unlike InitLevel, this also starts the game. Controller() needs no null test here, since
// CheckLevel refuses a level when there is none.
void ChallengeLevelManager::CreateLevel() {
  if (BuildChallenge()) Controller()->StartGame();
}

void ChallengeLevelManager::InitLevelMainGame(const ChallengeLevelScriptable& challengeLevel) {
  BuildMainGame(challengeLevel);
}

void ChallengeLevelManager::CreateLevelMainGame(const ChallengeLevelScriptable& challengeLevel) {
  if (BuildMainGame(challengeLevel)) Controller()->StartGameMainGame();
}

// Recolours the weapons that SetUpEnemies listed. References that have become empty are skipped,
// so it can be called after some of them are gone.
void ChallengeLevelManager::ChangeColor(int skinId) {
  for (auto& w : allWeaponChallenges)
    if (w) w->ChangeColor(skinId);
  for (auto& w : allWeaponAdChallenges)
    if (w) w->ChangeColor(skinId);
}

// Fills floors row by row from the bottom, so floors[r][c] matches entry r * X + c. Blocked cells
// are created as well, which keeps the indexing free of gaps.
void ChallengeLevelManager::SetUpTower() {
  const auto& level = currentChallengeLevel;
  const int X = level.xNumFloor;
  const float fd = floorDistance;
  for (int r = 0; r < level.yNumFloor; ++r) {
    floors.emplace_back();
    for (int c = 0; c < X; ++c) {
      const bool blocked = Contains(level.blockedFloor, r * X + c);
      ChallengeFloor* cell = Instantiate(blocked ? *blockedFloorTemplate : *floorTemplate, nullptr);
      cell->node()->name = fmt::format("Floor ({}, {})", r, c);
      cell->isBlocked = blocked;
      // A cell's origin is its lower left corner, and the tower is centred on x = 0. With a pitch
      // of 1.425 and 4 columns, column 0 starts at -2.85 and column 3 at 1.425, which ends the
      // tower at 2.85. Row 2 starts at 2.85 - 3.5 = -0.65.
      cell->node()->SetPosition({fd * c - fd * X * 0.5f, fd * r + kGroundFloorY, 1});
      cell->xFloor = c;
      cell->yFloor = r;
      floors.back().push_back(cell);
    }
  }
}

// Creates an occupant as a child of its cell and links the two both ways through currentFloor and
// enemy. It does not register it with the controller; the caller decides that.
ChallengeEnemy* ChallengeLevelManager::Place(const ChallengeEnemy& templ, ChallengeFloor& cell,
                                             const ChallengeEnemyData& entry, OppositeType kind) {
  ChallengeEnemy* e = Instantiate(templ, cell.node());
  // The offsets come from the template's own fields, so each kind can stand differently within the
  // cell.
  e->node()->SetLocalPosition({e->rightLocalPos, e->upLocalPos, 1});
  // The kind of what stands here, which is not always the entry's (an owned skin becomes an ad weapon).
  e->enemyType = kind;
  e->Setup(entry.strength, entry.enemyId);
  e->currentFloor = &cell;
  cell.enemy = e;
  return e;
}

void ChallengeLevelManager::SetUpEnemies() {
  ChallengeCoreGameManager* ctrl = Controller();
  const auto& level = currentChallengeLevel;
  const int X = level.xNumFloor;
  // Sticks and monsters go on both controller lists, while the girl and the treasure go on
  // allEnemies only. Weapons, items, obstacles and diamonds are on neither.
  auto counted = [&](ChallengeEnemy* e, bool fights) {
    if (!ctrl) return;
    ctrl->allEnemies.push_back(e);
    if (fights) ctrl->allFightEnemies.push_back(e->node());
  };
  // A claimed diamond's cell is blocked on a replay, unless that would leave no winning line.
  bool blockClaimedDiamond = false;
  if (DiamondAlreadyClaimed()) {
    // The solver also gets the unlocked bodies, because they decide whether a STICK_SKIN entry
    // places a skin or an ad weapon.
    GridModelInputs in;
    in.diamondAlreadyClaimed = true;
    if (const Data* data = Record()) in.listBodyUnlocked = data->listBodyUnlocked;
    blockClaimedDiamond = !ClaimedDiamondReplay(level, in).claimedDiamondCellOpen;
    if (!blockClaimedDiamond)
      spdlog::warn("level builder: the claimed diamond's cell stays open; blocking it would leave no winning line");
  }
  for (int r = 0; r < static_cast<int>(floors.size()); ++r) {
    for (int c = 0; c < static_cast<int>(floors[r].size()); ++c) {
      ChallengeFloor& cell = *floors[r][c];
      if (cell.isBlocked) continue;
      const ChallengeEnemyData& entry = level.allEnemies[r * X + c];
      switch (entry.oppositeType) {
        case OppositeType::STICK:
          counted(Place(*stickTemplate, cell, entry, OppositeType::STICK), true);
          break;
        case OppositeType::MONSTER:
          counted(Place(*monsterTemplates[entry.enemyId], cell, entry, OppositeType::MONSTER), true);
          break;
        case OppositeType::OBSTACLE:
          Place(*obsTemplate, cell, entry, OppositeType::OBSTACLE);
          break;
        case OppositeType::WEAPON: {
          auto* w = dynamic_cast<WeaponChallenge*>(Place(*weaponTemplate, cell, entry, OppositeType::WEAPON));
          // The cast gives null when the template isn't a WeaponChallenge. The occupant then still
          // stands in the cell but is left out of recolouring.
          if (w) allWeaponChallenges.push_back(w);
          break;
        }
        case OppositeType::DIAMOND:
          // The start cell is emptied anyway; blocking it would wall the hero in.
          if (DiamondAlreadyClaimed() && !IsStartCell(r, c)) {
            if (!blockClaimedDiamond) break;  // open and empty: the diamond pays nothing again
            // The cell itself stays an ordinary floor, and the blocked one is laid over it as a
            // child. The cover is not entered in floors, so the flag on the cell is what
            // SetUpWalls and Open go by.
            ChallengeFloor* cover = Instantiate(*blockedFloorTemplate, cell.node());
            cover->node()->SetLocalPosition({0, 0, 0});
            cover->isBlocked = true;
            cell.isBlocked = true;
          } else {
            Place(*diamondTemplate, cell, entry, OppositeType::DIAMOND);
          }
          break;
        case OppositeType::GIRL: {
          ChallengeEnemy* g = Place(*girlTemplate, cell, entry, OppositeType::GIRL);
          g->node()->SetLocalScale(g->node()->localScale() * 1.5f);
          // Also tells SetUpFinal that the goal is already in the grid, so no second girl is put
          // on the roof.
          currentGirl = g;
          counted(g, false);
          break;
        }
        case OppositeType::TREASURE: {
          ChallengeEnemy* t = Place(*treasureTemplate, cell, entry, OppositeType::TREASURE);
          t->node()->SetLocalScale(t->node()->localScale() * 1.5f);
          currentTreasure = t;
          counted(t, false);
          break;
        }
        case OppositeType::ITEM:
          Place(*itemTemplate, cell, entry, OppositeType::ITEM);
          break;
        case OppositeType::WEAPON_AD: {
          auto* w = dynamic_cast<WeaponAdChallenge*>(Place(*weaponAdTemplate, cell, entry, OppositeType::WEAPON_AD));
          if (w) allWeaponAdChallenges.push_back(w);
          break;
        }
        case OppositeType::DIV_OBS:
          Place(*divObsTemplate, cell, entry, OppositeType::DIV_OBS);
          break;
        case OppositeType::STICK_SKIN: {
          const Data* data = Record();
          // Tests the record and the range again before indexing; an id outside the list counts as
          // not owned.
          const bool owned = data && entry.enemyId >= 0 &&
                             entry.enemyId < static_cast<int>(data->listBodyUnlocked.size()) &&
                             data->listBodyUnlocked[entry.enemyId];
          if (owned) {
            // Already owned: offer a weapon with the same numbers instead.
            Place(*weaponAdTemplate, cell, entry, OppositeType::WEAPON_AD);
          } else {
            Place(*stickSkinTemplate, cell, entry, OppositeType::STICK_SKIN);
            stickSkinIds.push_back(entry.enemyId);
          }
          break;
        }
        default:
          break;  // KEY, DOOR and unknown kinds: an empty cell
      }
    }
  }
}

// The position is relative to the cell that owns the wall. Adding the wall to allWalls here is
// what brings it into the closing pass of SetUpWalls; linking it to its cells is left to the
// caller.
ChallengeWall* ChallengeLevelManager::MakeWall(const ChallengeWall& templ, ChallengeFloor& cell, Vec3 localPos,
                                               WALLTYPE type) {
  ChallengeWall* w = Instantiate(templ, cell.node());
  w->node()->SetLocalPosition(localPos);
  w->wallType = type;
  allWalls.push_back(w);
  return w;
}

// Each cell makes only its lower and left wall and shares them with the neighbour on that side, so
// no inner wall is made twice. The top row and the last column then close the outline. A grid of 2
// columns and 3 rows gets 6 X walls, 6 Y walls, 2 roof walls and 3 right walls, 17 in all.
void ChallengeLevelManager::SetUpWalls() {
  const float fd = floorDistance;
  const int Y = static_cast<int>(floors.size());
  for (int r = 0; r < Y; ++r) {
    for (int c = 0; c < static_cast<int>(floors[r].size()); ++c) {
      ChallengeFloor* cell = floors[r][c].get();

      ChallengeWall* x = MakeWall(*xWallTemplate, *cell, {kWallOffset, 0, 0}, WALLTYPE::X);
      x->node()->name = fmt::format("XWall ({}, {})", r, c);
      if (r > 0) {
        ChallengeFloor* below = floors[r - 1][c].get();
        // The neighbour is entered on the wall and the wall on the neighbour, because breaking a
        // wall and opening a cell walk these links from opposite ends.
        x->floors.push_back(below);
        x->belowFloor = below;
        below->walls.push_back(x);
        below->upWall = x;
      } else {
        // Row 0 has no cell beneath, so belowFloor stays empty and the wall counts as part of the
        // outline.
        x->isEdge = true;
      }
      x->floors.push_back(cell);
      x->aboveFloor = cell;
      cell->walls.push_back(x);
      cell->downWall = x;

      ChallengeWall* y = MakeWall(*yWallTemplate, *cell, {0, kWallOffset, 0}, WALLTYPE::Y);
      y->node()->name = fmt::format("YWall ({}, {})", r, c);
      if (c > 0) {
        ChallengeFloor* left = floors[r][c - 1].get();
        // For Y walls, belowFloor means the left cell and aboveFloor the right one.
        y->floors.push_back(left);
        y->belowFloor = left;
        left->walls.push_back(y);
        left->rightWall = y;
      } else {
        y->isEdge = true;
      }
      y->floors.push_back(cell);
      y->aboveFloor = cell;
      cell->walls.push_back(y);
      cell->leftWall = y;
    }
  }
  if (Y == 0) return;

  for (auto& ref : floors[Y - 1]) {
    ChallengeFloor* top = ref.get();
    // One pitch up from the cell's origin is its upper side. The wall gets no aboveFloor, which
    // the closing pass reads as a closed side.
    ChallengeWall* roof = MakeWall(*xWallTemplate, *top, {kWallOffset, fd, 0}, WALLTYPE::X);
    roof->node()->name = fmt::format("RoofWall ({}, {})", top->yFloor, top->xFloor);
    roof->floors.push_back(top);
    roof->belowFloor = top;
    top->walls.push_back(roof);
    top->upWall = roof;
    roof->isEdge = true;
  }
  for (int r = 0; r < Y; ++r) {
    // Calling back() on an empty row would be undefined.
    if (floors[r].empty()) continue;
    ChallengeFloor* last = floors[r].back().get();
    ChallengeWall* right = MakeWall(*yWallTemplate, *last, {fd, kWallOffset, 0}, WALLTYPE::Y);
    right->node()->name = fmt::format("RightWall ({}, {})", r, last->xFloor);
    right->floors.push_back(last);
    right->belowFloor = last;
    last->walls.push_back(right);
    last->rightWall = right;
    right->isEdge = true;
  }

  // Runs once all links are in place, since a wall's second cell may be the blocked one. Any
  // blocked neighbour takes away both the edge mark and the right to be chosen.
  for (auto& ref : allWalls) {
    ChallengeWall* w = ref.get();
    for (auto& f : w->floors) {
      if (f && f->isBlocked) {
        w->isEdge = false;
        w->canBeChosen = false;
      }
    }
    // A missing neighbour counts as closed. The outer wall of a blocked cell is therefore hidden,
    // as is a wall between two blocked cells, while a wall with an open cell on either side stays
    // visible.
    const bool aboveClosed = !w->aboveFloor || w->aboveFloor->isBlocked;
    const bool belowClosed = !w->belowFloor || w->belowFloor->isBlocked;
    if (aboveClosed && belowClosed && w->rend) w->rend->SetEnabled(false);
  }
}

// Scales the roof to the tower's width, so children placed on it use fractions of that width: a
// local x of 0.8 is 80 percent of the way across. With 4 columns, 5 rows and a pitch of 1.425, the
// width is 5.7 and the roof starts at x = -2.85, y = 7.125 - 3.5 = 3.625.
void ChallengeLevelManager::SetUpRoof() {
  const auto& level = currentChallengeLevel;
  const float width = floorDistance * level.xNumFloor;
  floorAboveAll->SetLocalScale({width, width, width});
  floorAboveAll->SetPosition({-width * 0.5f, floorDistance * level.yNumFloor + kGroundFloorY, 1});
}

// Needs SetUpRoof to have run, because the boss takes both scale and place from the roof. The boss
// joins allFightEnemies but not allEnemies.
BossChallenge* ChallengeLevelManager::PlaceBoss(Vec3 localPos) {
  const auto& boss = currentChallengeLevel.bossData;
  BossChallenge* b = Instantiate(*bossTemplates[boss.bossId], floorAboveAll.get());
  // The roof's unit is the tower width, so the boss is drawn X times its template size.
  b->node()->SetLocalScale(b->node()->localScale() / floorDistance);
  b->node()->SetLocalPosition(localPos);
  b->SetUp(boss.bossStrength);
  if (ChallengeCoreGameManager* ctrl = Controller()) ctrl->allFightEnemies.push_back(b->node());
  return b;
}

void ChallengeLevelManager::SetUpFinal() {
  switch (currentChallengeLevel.challengeType) {
    case ChallengeType::FIND_THE_TREASURE:
      // The goal already stands in the grid, so the roof is neither sized nor used; CheckLevel may
      // have let it be missing.
      if (currentTreasure) break;
      SetUpRoof();
      finalTreasure = Instantiate(*treasureTemplate, floorAboveAll.get());
      finalTreasure->node()->SetLocalPosition({0.8f, 0, 1});
      break;
    case ChallengeType::KILL_GIANT_BOSS:
      SetUpRoof();
      currentBoss = PlaceBoss({0.8f, 0.012f, 1});
      break;
    case ChallengeType::RESCUE_THE_GIRL:
      if (currentGirl) break;
      SetUpRoof();
      finalGirl = Instantiate(*girlTemplate, floorAboveAll.get());
      finalGirl->node()->SetLocalPosition({0.7f, 0, 1});
      finalGirl->Idle();
      break;
    case ChallengeType::KILL_GIANT_RAINBOW:
      SetUpRoof();
      // The held girl stands clear of the boss's body, at the roof's far end.
      rainbowBoss = PlaceBoss({0.55f, 0.012f, 1});
      // This girl is kept in helpGirl, apart from finalGirl, and SetUpPlayer tests only finalGirl
      // for the rescue goal.
      helpGirl = Instantiate(*girlTemplate, floorAboveAll.get());
      helpGirl->node()->SetLocalPosition({0.95f, 0, 1});
      helpGirl->Help();
      break;
    case ChallengeType::CLAIM_THE_DIAMOND:
      SetUpRoof();
      finalDiamond = Instantiate(*diamondTemplate, floorAboveAll.get());
      finalDiamond->node()->SetLocalPosition({0.8f, 0, 1});
      finalDiamond->Idle();
      break;
    // This goal has nothing on the roof, and CheckLevel doesn't ask for one, so floorAboveAll must
    // not be touched here.
    case ChallengeType::KILL_ALL_ENEMIES:
      break;
    default:
      spdlog::error("ChallengeLevelManager: unknown challenge type {}",
                    static_cast<int>(currentChallengeLevel.challengeType));
      break;
  }
}

// Puts the hero on the start cell, empties and opens that cell, then moves his body to the roof
// for goals staged there. His currentFloor stays the start cell even then.
void ChallengeLevelManager::SetUpPlayer() {
  const auto& level = currentChallengeLevel;
  ChallengeFloor* start = floors[level.xPlayerStart][level.yPlayerStart].get();

  // An entry that places nothing leaves the start cell empty: nothing to remove.
  ChallengeEnemy* occupant = start->enemy.get();
  if (occupant) Destroy(occupant->node());

  player = Instantiate(*playerTemplate, nullptr);
  // Measured from the cell's lower left corner. It keeps the start cell's point even when the hero
  // is moved to the roof further down.
  startPlayerPosition = start->node()->position() + Vec3{0.5f, 0.025f, 0};
  player->node()->SetPosition(startPlayerPosition);
  player->currentFloor = start;
  if (start->downWall) start->downWall->TurnOnFloor();

  // Boss levels show one below the boss until the intro reveals the real strength.
  const int shown = IsBossGoal(level.challengeType) ? level.bossData.bossStrength - 1 : level.playerStrength;
  player->SetUp(level.playerStrength, shown);

  // Works on the cell's walls list, so it depends on SetUpWalls having filled it.
  start->Open();
  if (occupant) {
    if (ChallengeCoreGameManager* ctrl = Controller()) {
      // The occupant never takes part in the battle; left on these lists it would still count as
      // an opponent.
      EraseRef(ctrl->allEnemies, occupant);
      EraseRef(ctrl->allFightEnemies, occupant->node());
    }
  }
  start->enemy.Reset();
  openedFloors.push_back(start);

  Node* hero = player->node();
  // Tests finalGirl as well as the goal: with the girl in the grid there is no roof scene, and the
  // hero stays on the start cell.
  if (level.challengeType == ChallengeType::RESCUE_THE_GIRL && finalGirl) {
    hero->SetParent(floorAboveAll.get(), true);
    hero->SetLocalPosition({0.3f, 0, 0});
  } else if (level.challengeType == ChallengeType::KILL_GIANT_BOSS && currentBoss) {
    // 3 units left of the boss, but never beyond the roof's left end: a narrow tower's
    // roof is shorter than that.
    Vec3 at = currentBoss->node()->position() - Vec3{3, 0, 0};
    // In a tower 2 columns wide the roof runs from -1.425 to 1.425 and the boss stands at 0.855.
    // Three units left of him is -2.145, off the roof, so the left end plus the margin is used
    // instead.
    const float roofLeft = floorAboveAll->position().x + kRoofMargin;
    at.x = std::max(at.x, roofLeft);
    hero->SetPosition(at);
  } else if (level.challengeType == ChallengeType::KILL_GIANT_RAINBOW) {
    hero->SetParent(floorAboveAll.get(), true);
    hero->SetLocalPosition({0.1f, 0, 0});
  } else if (start->downWall) {
    // Undoes TurnOnFloor from above, but only when the hero stays on the start cell. In the roof
    // scenes that floor remains on.
    start->downWall->TurnOffFloor();
  }
}

// Centres the view on the tower's height: 5 rows at a pitch of 1.425 give 3.5625 - 3.5 = 0.0625.
// The size is fixed, so a taller tower is not zoomed out to fit. A missing camera is only logged,
// and the build still succeeds.
void ChallengeLevelManager::SetUpCamera() {
  OrthoCamera* cam = OrthoCamera::Main();
  if (!cam) {
    spdlog::warn("ChallengeLevelManager: no \"{}\" in the scene", OrthoCamera::MainName);
    return;
  }
  cam->node()->SetPosition({0, floorDistance * currentChallengeLevel.yNumFloor * 0.5f + kGroundFloorY, -10});
  cam->orthographicSize = 6;
}

void ChallengeLevelManager::SetUpCameraMainGame() { SetUpCamera(); }

}  // namespace tb
