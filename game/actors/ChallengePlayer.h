// The hero of a battle, reached through its single instance. It keeps the
// real strength and the number over its head, holds a weapon, wears a body
// skin, plays the animations, sounds and pulses the battle asks for, and runs
// the ragdoll fall back to the start cell some level intros use. It decides
// nothing: the battle calls it and it shows.
//
// Strength: `strength` is the true value between calls. A gain lands at once
// and the number counts up after it; a loss walks `strength` itself down over
// about half a second, so fights during that time see the values in between.
// Every change of `strength` is traced as "strength" {"value"}.
#pragma once

#include <functional>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "engine/core/Singleton.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/routine/Routine.h"
#include "engine/storage/Json.h"  // WeaponData.h needs it first
#include "game/actors/PlayerParts.h"
#include "game/battle/BattleLayers.h"
#include "game/content/WeaponData.h"

namespace tb {

class AudioSource;
class ChallengeFloor;
class DataManager;
class SkeletonAnimation;
class SkeletonRagdoll2D;
class SoundConfig;
struct AnimRef;
struct Data;

class ChallengePlayer : public SingletonBehaviour<ChallengePlayer> {
  TB_COMPONENT(ChallengePlayer)
 public:
  Ref<SkeletonAnimation> playerSkeleton;
  Ref<ChallengeFloor> currentFloor;
  int strength = 0;
  StrengthText strengthText;  // the number over the head
  WeaponData currentWeapon;
  Ref<SkeletonRagdoll2D> ragdoll;
  Ref<AudioSource> challengePlayerAudio;
  float startDegree = 65;
  float restoreDuration = 0.75f;
  LayerMask groundMask = LayerBit(BattleLayers::Ground);

  // Wiring set by whoever assembles the scene.
  /// The save record's owner; null: the scene's DataManager, else the level builder's.
  DataManager* dataManager = nullptr;
  /// The battle controller's final camera framing, asked for by Restore.
  std::function<void()> moveToFinalCamPos;
  /// The death throw; seeded from the run's seed.
  Random random = Random::Make();
  /// Strikes by falling floor pieces (the intro checks count them).
  int hitByFloorCount = 0;

  void Awake() override;
  void RemapRefs(const CloneMap& map) override;

  /// Real strength, the number shown until SetUpRealStrength, rig, colour and weapon of the save record.
  void SetUp(int newStrength, int firstStrength);
  void SetUpRealStrength();
  void IncreaseStrength(int increaseStrength);
  void DecreaseStrength(int decreaseStrength);

  void EquipWeapon(int weaponId);
  void EquipWeaponBeforeCombo();
  void EquipWeaponAfterCombo();
  void ChangeSkin(int skinId);

  void JumpUp();
  void JumpDown();
  void JumpDownSlow();
  void Idle();
  void Run();
  void RotateLeft();
  void RotateRight();
  void Win();
  void Dance();
  void DanceClub();
  void PowerUp();
  void ScaleUp();
  void GetHit();
  void GetHitByFloor();
  void Die();
  /// The launch angle of the intro throw for a level's fall power: `degrees` at 1,
  /// steeper above, flatter below, kept within [kMinThrowAngle, kMaxThrowAngle].
  static float ThrowAngle(float degrees, float fallPower);
  static constexpr float kMinThrowAngle = 30, kMaxThrowAngle = 80;
  void FallToStart();
  void WaitUntilStop();
  void Restore();
  void ActiveFlame();
  /// Plays on the hero's channel when sound effects are on.
  void PlayAudio(ClipRef audioClip);

  /// The idle that goes with the held weapon, looping at speed 1.
  void PlayWeaponIdle();
  /// Body skin colour last given to the number.
  Color strengthColor() const;
  bool isDead() const { return dead_; }
  /// The count-up of the number or the count-down of strength is still running.
  bool isCounting() const;

 private:
  Routine CountUp(int shown, int target);
  Routine CountDown();
  Routine WaitUntilStopRoutine();
  Routine RestoreRoutine();
  void TraceStrength() const;
  void ShowNumber(int value);
  void PlayAnim(const AnimRef& anim, bool loop, float speed = 1);
  void SetWeaponSkin(const std::string& skin);
  void ColorNumber(int skinId);
  void SetRig(int skinId);
  /// A clip of the battle's sound catalogue; nothing without one.
  void PlayConfigClip(ClipRef (*pick)(SoundConfig&));
  Node* SpawnHitEffect(float up);
  DataManager* Manager() const;
  Data* Record() const;

  RoutineId countUp_, countDown_;
  int shown_ = 0;            // the number the running count-up shows
  int countDownTarget_ = 0;  // where the running count-down ends
  bool dead_ = false;
  bool blendDone_ = false;
};

}  // namespace tb
