/*
 * Gives the encounter code one route to the hero, the level builder and the save record, and turns
 * an attack's timings into a tween chain. The lookups check that a singleton exists before using
 * it and yield null otherwise, so callers must test the result.
 */
#include "game/battle/EncounterSupport.h"

#include <spdlog/spdlog.h>

#include "engine/core/Trace.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "game/actors/ActorServices.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameClips.h"
#include "game/foundation/SoundManager.h"

namespace tb::encounter {

ChallengePlayer* Hero() {
  // The builder's own player wins; the singleton is the fallback while there is no builder or it
  // has no player yet.
  if (ChallengeLevelManager* b = Builder(); b && b->player) return b->player.get();
  return ChallengePlayer::Exists() ? ChallengePlayer::instance : nullptr;
}

ChallengeLevelManager* Builder() { return ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr; }

Data* Record() {
  DataManager* dm = ChallengeCoreGameManager::Exists() ? ChallengeCoreGameManager::instance->dataManager : nullptr;
  if (!dm) dm = ActorServices::Data();
  // The pointer is non-owning and reaches into the manager's record, so writes through it change
  // the live save data.
  return dm && dm->dataSaved ? &*dm->dataSaved : nullptr;
}

Vec3 StandingPoint(const ChallengeFloor& cell, float xFloorOffset) {
  return cell.node()->position() + Vec3{xFloorOffset, 0.025f, 0};
}

Vec3 OccupantPoint(const ChallengeFloor& cell, const ChallengeEnemy& e) {
  return cell.node()->position() + Vec3{e.rightLocalPos, e.upLocalPos, 0};
}

void Play(SkeletonAnimation* rig, const std::string& anim, bool loop, float speed) {
  ActorServices::SetAnimation(rig, anim, loop, speed);
}

SkeletonAnimation* HeroRig() {
  ChallengePlayer* h = Hero();
  return h ? h->playerSkeleton.get() : nullptr;
}

void JumpDownPose(SkeletonAnimation* rig, bool withClip) {
  // Without an AnimConfig the pose is skipped, but the clip below still plays. It comes from the
  // hero even when the rig belongs to someone else.
  if (AnimConfig::Exists()) Play(rig, AnimConfig::instance->baseJumpDownAnim.anim, false, 2);
  if (!withClip) return;
  if (ChallengePlayer* h = Hero()) h->PlayAudio(ActorServices::GrabAudio());
}

ClipRef NamedClip(const std::string& name) {
  if (name.empty() || !IsEffectSoundOn()) return nullptr;
  return GameClips().Get(name);
}

tween::Sequence Blows(const std::vector<float>& attackTime, const std::function<void()>& plain,
                      std::function<void()> finishing, const Object* link) {
  tween::Sequence s = tween::NewSequence();
  if (attackTime.empty()) spdlog::error("attack without blows: the finishing blow lands at once");
  // Written as i + 1 < size because size() - 1 would wrap round on an empty list. With {0.2, 0.3,
  // 0.1}, plain runs at 0.2 and 0.5 and finishing at 0.6.
  for (size_t i = 0; i + 1 < attackTime.size(); ++i) s.AppendInterval(attackTime[i]).AppendCallback(plain);
  if (!attackTime.empty()) s.AppendInterval(attackTime.back());
  s.AppendCallback(std::move(finishing));
  if (link) s.SetLink(link);
  return s;
}

AttackAnimData ChooseHeroAttack(size_t fightEnemiesLeft, const WeaponData& weapon) {
  if (!AttackAnimManager::Exists()) {
    spdlog::error("no attack catalogue: the hero strikes without an animation");
    return {};
  }
  AttackAnimManager& m = *AttackAnimManager::instance;
  // A count of 0 takes the combo as well, not only a count of 1.
  const int id = fightEnemiesLeft > 1 ? m.GetRandomAnimFight(weapon) : m.GetComboAnimFight(weapon);
  return m.GetAttackAnimData(weapon, id);
}

AttackAnimData ChooseRandomAttack(const WeaponData& weapon) {
  if (!AttackAnimManager::Exists()) {
    spdlog::error("no attack catalogue: the stick strikes without an animation");
    return {};
  }
  AttackAnimManager& m = *AttackAnimManager::instance;
  return m.GetAttackAnimData(weapon, m.GetRandomAnimFight(weapon));
}

bool TakeFlame() {
  // Reading uses the flag up: a second call returns false until something sets it again.
  if (!AttackAnimManager::Exists() || !AttackAnimManager::instance->isFlame) return false;
  AttackAnimManager::instance->isFlame = false;
  return true;
}

void TraceEncounter(const std::string& kind, int heroStrength, int occupantStrength) {
  Trace::Event("encounter", {{"kind", kind}, {"heroStrength", heroStrength}, {"occupantStrength", occupantStrength}});
}

}  // namespace tb::encounter
