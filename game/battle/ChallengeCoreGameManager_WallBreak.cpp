// The tapped wall breaks: what stood on it falls, the hero travels to what he
// can now reach, and the meeting goes to the encounter of that kind. Where a
// fall ends and who is met come from the rules over a snapshot of the scene;
// this file plays the moves.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/tween/Tween.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/WeaponChallenge.h"
#include "game/battle/BattleGrid.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/EncounterSupport.h"
#include "game/battle/rules/Rules.h"

namespace tb {

using namespace encounter;

namespace {

void Unlink(ChallengeFloor* cell, ChallengeWall* wall) {
  if (!cell) return;
  for (Ref<ChallengeWall>* side : {&cell->downWall, &cell->leftWall, &cell->upWall, &cell->rightWall})
    if (side->get() == wall) *side = Ref<ChallengeWall>();
  auto& ws = cell->walls;
  ws.erase(std::remove_if(ws.begin(), ws.end(), [wall](const Ref<ChallengeWall>& w) { return w.get() == wall; }),
           ws.end());
}

}  // namespace

bool ChallengeCoreGameManager::LevelCleared() const {
  ChallengeLevelManager* b = encounter::Builder();
  if (!b) return std::none_of(allEnemies.begin(), allEnemies.end(), [](const Ref<ChallengeEnemy>& e) { return !!e; });
  return IsCleared(SnapshotGrid(*b, *this, encounter::Hero()));
}

void ChallengeCoreGameManager::RemoveFightEnemy(ChallengeEnemy* enemy) {
  allEnemies.erase(std::remove_if(allEnemies.begin(), allEnemies.end(),
                                  [enemy](const Ref<ChallengeEnemy>& e) { return !e || e.get() == enemy; }),
                   allEnemies.end());
  Node* n = enemy ? enemy->node() : nullptr;
  allFightEnemies.erase(std::remove_if(allFightEnemies.begin(), allFightEnemies.end(),
                                       [n](const Ref<Node>& x) { return !x || x.get() == n; }),
                        allFightEnemies.end());
}

void ChallengeCoreGameManager::CheckFight(ChallengeWall* startFightWall) {
  ChallengeLevelManager* b = encounter::Builder();
  ChallengePlayer* hero = encounter::Hero();
  if (!startFightWall || !b || !hero) {
    spdlog::error("CheckFight: no wall, level or hero");
    ResumePlay();
    return;
  }
  ChallengeWall* wall = startFightWall;
  ChallengeFloor* A = wall->aboveFloor.get();  // X: the cell over it; Y: the right cell
  ChallengeFloor* B = wall->belowFloor.get();  // X: the cell under it; Y: the left cell
  // Decide on the grid as it was when the tap came, then change the scene.
  const GridModel before = SnapshotGrid(*b, *this, hero);
  const BreakResult r = BreakWall(before, WallIndex(*b, wall));
  if (A) A->Open();
  if (B) B->Open();
  Unlink(A, wall);
  Unlink(B, wall);
  currentWall = Ref<ChallengeWall>();
  Destroy(wall->node());
  if (!r.accepted) {
    spdlog::warn("CheckFight: the wall was not one the player may break");
    ResumePlay();
    return;
  }

  ChallengeFloor* P = hero->currentFloor.get();
  Ref<ChallengeEnemy> met;
  if (r.metCell >= 0)
    if (ChallengeFloor* mc = FloorAt(*b, before, r.metCell)) met = mc->enemy;

  // The occupant over the broken floor drops to where the column's next floor stands.
  if (r.fall && met) {
    ChallengeFloor* F = FloorAt(*b, before, r.fall->toCell);
    ChallengeEnemy* e = met.get();
    e->JumpUp();
    if (F) tween::Jump(e->node(), OccupantPoint(*F, *e), r.fall->height, 1, kMoveTime).SetEase(tween::Ease::InOutSine);
    tween::DelayedCall(r.fall->jumpDownAt, [met] {
      if (met) met->JumpDown();
    }).SetLink(e);
    if (r.fightAfterFallStart >= 0) {
      tween::DelayedCall(r.fightAfterFallStart, [this, met] {
        if (met)
          StartFight(met.get());
        else
          ResumePlay();
      }).SetLink(this);
      return;
    }
  }

  const HeroMove& mv = r.hero;
  ChallengeFloor* F = FloorAt(*b, before, mv.toCell);
  if (mv.kind == HeroMoveKind::None || !F || !P) {
    ResumePlay();
    return;
  }
  // The hero takes the new cell at once, but when he drops or jumps down through a broken floor
  // without a fall ahead of him, only with the landing pose.
  const bool cellWithLandingPose = wall->wallType == WALLTYPE::X && !r.fall;
  Ref<ChallengeFloor> dest(F);
  if (!cellWithLandingPose) hero->currentFloor = dest;

  auto arrive = [this, met, fightDelay = mv.fightDelay, turn = mv.turnLeft] {
    ChallengePlayer* h = encounter::Hero();
    if (turn && h) h->RotateRight();
    if (!met) {
      ResumePlay();
      return;
    }
    if (fightDelay <= 0) {
      StartFight(met.get());
      return;
    }
    tween::DelayedCall(fightDelay, [this, met] {
      if (met)
        StartFight(met.get());
      else
        ResumePlay();
    }).SetLink(this);
  };

  const Vec3 to = StandingPoint(*F, xFloorOffset);
  if (mv.kind == HeroMoveKind::Walk) {
    hero->Run();
    tween::Move(hero->node(), to, kMoveTime).OnComplete(arrive);
    return;
  }
  if (mv.turnLeft) hero->RotateLeft();
  hero->JumpUp();
  tween::Tween jump = tween::Jump(hero->node(), to, mv.height, 1, kMoveTime).OnComplete(arrive);
  if (mv.sineEase) jump.SetEase(tween::Ease::InOutSine);
  tween::DelayedCall(mv.jumpDownAt, [dest, cellWithLandingPose] {
    ChallengePlayer* h = encounter::Hero();
    if (!h) return;
    h->JumpDown();
    if (cellWithLandingPose) h->currentFloor = dest;
  }).SetLink(hero);
}

void ChallengeCoreGameManager::StartFight(ChallengeEnemy* enemy) {
  ChallengePlayer* hero = encounter::Hero();
  if (!enemy || !hero) {
    spdlog::error("StartFight: nothing to meet");
    ResumePlay();
    return;
  }
  hero->Idle();
  TraceEncounter(OppositeTypeName(enemy->enemyType), hero->strength, enemy->strength);
  switch (enemy->enemyType) {
    case OppositeType::STICK:
      if (auto* s = dynamic_cast<StickChallenge*>(enemy)) return FightStick(s);
      break;
    case OppositeType::MONSTER:
      if (auto* m = dynamic_cast<MonsterChallenge*>(enemy)) return FightMonster(m);
      break;
    case OppositeType::OBSTACLE:
      if (auto* o = dynamic_cast<ObsChallenge*>(enemy)) return FightObs(o);
      break;
    case OppositeType::WEAPON:
      if (auto* w = dynamic_cast<WeaponChallenge*>(enemy)) return FightWeapon(w);
      break;
    case OppositeType::DIAMOND:
      if (auto* d = dynamic_cast<DiamondChallenge*>(enemy)) return FightDiamond(d);
      break;
    case OppositeType::GIRL:
      if (auto* g = dynamic_cast<GirlChallenge*>(enemy)) return FightGirl(g);
      break;
    case OppositeType::TREASURE:
      if (auto* t = dynamic_cast<TreasureChallenge*>(enemy)) return FightTreasure(t);
      break;
    case OppositeType::ITEM:
      if (auto* i = dynamic_cast<ItemChallenge*>(enemy)) return FightItem(i);
      break;
    case OppositeType::WEAPON_AD:
      if (auto* w = dynamic_cast<WeaponAdChallenge*>(enemy)) return FightWeaponAd(w);
      break;
    case OppositeType::DIV_OBS:
      if (auto* d = dynamic_cast<DivObsChallenge*>(enemy)) return FightDivObs(d);
      break;
    case OppositeType::STICK_SKIN:
      if (auto* s = dynamic_cast<StickSkinChallenge*>(enemy)) return FightStickSkin(s);
      break;
    default:
      return;  // kinds that are never placed: nothing happens
  }
  spdlog::error("StartFight: occupant of kind {} is not that kind's actor", OppositeTypeName(enemy->enemyType));
  ResumePlay();
}

}  // namespace tb
