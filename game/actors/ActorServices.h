// What the battle actors (occupants, bosses) need from the rest of the game,
// gathered in one place: the save record, the battle clips (SoundConfig) behind
// the sound-effect switch, the vibration service's pulses, animation playback
// through the shared animation player, and the flying-reward and
// currency-display hooks.
//
// Collaborators that are scene singletons are looked up when used, so an actor
// made before them (or in a test without them) degrades quietly: no rig means
// no animation, no sound catalogue means no sound, no vibration service no pulse.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/foundation/Data.h"

namespace tb {

class AudioSource;
class DataManager;
class SkeletonAnimation;
struct AnimRef;
struct SkinData;

using SoundClip = ClipRef;

struct ActorServices {
  /// Owner of the save record; when unset, the scene's data manager, else the level builder's.
  static inline DataManager* dataManager = nullptr;
  /// The screen manager's UpdateCurrencyUI(duration); unset does nothing.
  static inline std::function<void(float)> updateCurrencyUI;
  /// World position of a currency display's icon; unset: the origin.
  static inline std::function<Vec3(Currency)> currencyIconPosition;
  /// The flying-reward effect: one icon of `currency` from origin to des starting at scale `size`;
  /// `arrived` runs when it lands. Unset: nothing is drawn and `arrived` runs after spawn + flight time.
  using FlyFn = std::function<void(Currency currency, Vec3 origin, Vec3 des, Vec3 size, float spawnTime, float flyTime,
                                   std::function<void()> arrived)>;
  static inline FlyFn flyReward;

  /// The record's owner, or null.
  static DataManager* Data();
  /// Body skin catalogue record with that id; null when none matches.
  static const SkinData* FindBodySkin(int skinId);

  /// Plays the clip on the source while sound effects are on (stored "SoundEffect" equals 1).
  static void Play(AudioSource* source, const SoundClip& clip);
  // The battle sound catalogue's clips; null without one.
  static SoundClip GrabAudio();
  static SoundClip SingleAttackAudio();
  static SoundClip GetRandomHit();
  static SoundClip GetRandomBossHit();

  /// The vibration service's pulses; nothing without one or while the record's isVibra is off.
  static void VibrationPulse();
  static void HitPulse();
  static void LastHitPulse();

  /// Track 0 of the rig, through the shared animation player when there is one. False without a rig.
  static bool SetAnimation(SkeletonAnimation* anim, const std::string& name, bool loop, float timeScale = 1);

  /// One icon with the default spawn and flight times.
  static void FlyRewardSingle(Currency currency, Vec3 origin, Vec3 des, float spawnTime, float flyTime,
                              std::function<void()> arrived);
  static void FlyRewardSingleScale(Currency currency, Vec3 origin, Vec3 des, Vec3 size, float spawnTime, float flyTime,
                                   std::function<void()> arrived);
  static Vec3 CurrencyIcon(Currency currency);
  static void UpdateCurrencyUI(float duration);
  /// Credits `amount` through ChangeCurrency and refreshes the displays over 0.5 s.
  static void Credit(Currency currency, int amount);

  /// Seeded from the run's seed: forces and clip choices repeat in seeded runs.
  static Random& random();
  /// Drops every hook and binding (tests, scene teardown).
  static void Reset();
};

}  // namespace tb
