/*
 * Static entry points through which actors reach data, sound, vibration, animation and reward
 * effects. Each call looks up its manager or hook at that moment and has a fallback when there is
 * none, so actors can run without the full game around them. The hooks and the data manager
 * pointer are shared state that Reset clears.
 */
#include "game/actors/ActorServices.h"

#include <spdlog/spdlog.h>

#include "engine/audio/AudioSource.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/tween/Tween.h"
#include "game/actors/AttackAnimations.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"

namespace tb {

// An explicitly set manager wins, then the DataManager singleton, then the one held by the
// challenge level. The result can be null, so callers check it.
DataManager* ActorServices::Data() {
  if (dataManager) return dataManager;
  if (DataManager::Exists()) return DataManager::instance;
  if (ChallengeLevelManager::Exists()) return ChallengeLevelManager::instance->dataManager;
  return nullptr;
}

// The pointer leads into the manager's own list, so it must not be kept across a change to that
// list. With duplicate ids the first entry wins.
const SkinData* ActorServices::FindBodySkin(int skinId) {
  DataManager* dm = Data();
  if (!dm) return nullptr;
  for (const SkinData& s : dm->bodyData.skinDatas)
    if (s.id == skinId) return &s;
  return nullptr;
}

void ActorServices::Play(AudioSource* source, const SoundClip& clip) { PlayEffect(source, clip); }

// Without a SoundConfig the clip is null, as in the other clip getters below.
SoundClip ActorServices::GrabAudio() { return SoundConfig::Exists() ? SoundConfig::instance->grabAudio : nullptr; }

SoundClip ActorServices::SingleAttackAudio() {
  return SoundConfig::Exists() ? SoundConfig::instance->singleAttackAudio : nullptr;
}

SoundClip ActorServices::GetRandomHit() {
  return SoundConfig::Exists() ? SoundConfig::instance->GetRandomHit() : nullptr;
}

SoundClip ActorServices::GetRandomBossHit() {
  return SoundConfig::Exists() ? SoundConfig::instance->GetRandomBossHit() : nullptr;
}

void ActorServices::VibrationPulse() { vibration::Vibrate(); }

void ActorServices::HitPulse() { vibration::VibrateHit(); }

void ActorServices::LastHitPulse() { vibration::VibrateLastHit(); }

// PlayerAnimControl gets the request when it exists; otherwise the skeleton is driven directly.
// False also covers a missing skeleton or an empty name.
bool ActorServices::SetAnimation(SkeletonAnimation* anim, const std::string& name, bool loop, float timeScale) {
  if (!anim || !anim->skeleton() || name.empty()) return false;
  if (PlayerAnimControl::Exists())
    return PlayerAnimControl::instance->SetAnimation(*anim->skeleton(), name, loop, timeScale);
  return anim->skeleton()->SetAnimation(name, loop, timeScale);
}

void ActorServices::FlyRewardSingle(Currency currency, Vec3 origin, Vec3 des, float spawnTime, float flyTime,
                                    std::function<void()> arrived) {
  FlyRewardSingleScale(currency, origin, des, {1, 1, 1}, spawnTime, flyTime, std::move(arrived));
}

void ActorServices::FlyRewardSingleScale(Currency currency, Vec3 origin, Vec3 des, Vec3 size, float spawnTime,
                                         float flyTime, std::function<void()> arrived) {
  // The hook takes over the arrived callback. It has been moved away by then, so the return also
  // keeps the fallback from using it.
  if (flyReward) {
    flyReward(currency, origin, des, size, spawnTime, flyTime, std::move(arrived));
    return;
  }
  // No icon to draw yet: the money still lands when the icon would have.
  tween::DelayedCall(spawnTime + flyTime, [arrived = std::move(arrived)] {
    // With spawnTime 0.2 and flyTime 0.5 this runs after 0.7. An empty callback is allowed.
    if (arrived) arrived();
  });
}

// Without a hook the position is the zero vector.
Vec3 ActorServices::CurrencyIcon(Currency currency) {
  return currencyIconPosition ? currencyIconPosition(currency) : Vec3{};
}

void ActorServices::UpdateCurrencyUI(float duration) {
  if (updateCurrencyUI) updateCurrencyUI(duration);
}

// The balance changes before the UI is told, so a refresh that reads it sees the new amount.
void ActorServices::Credit(Currency currency, int amount) {
  if (DataManager* dm = Data())
    dm->ChangeCurrency(currency, amount);
  else
    spdlog::error("ActorServices: no data manager to credit {} of currency {}", amount, static_cast<int>(currency));
  UpdateCurrencyUI(0.5f);
}

// One generator shared by all callers, made on first use.
Random& ActorServices::random() {
  static Random r = Random::Make();
  return r;
}

// Drops the hooks with whatever they captured, and replaces the generator in place, so references
// from random() stay valid.
void ActorServices::Reset() {
  dataManager = nullptr;
  updateCurrencyUI = nullptr;
  currencyIconPosition = nullptr;
  flyReward = nullptr;
  random() = Random::Make();
}

}  // namespace tb
