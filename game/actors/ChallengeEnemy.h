// Cell occupants: everything that can stand in a grid cell besides the hero.
// Each shows its number, plays its animations and effects and runs its own
// death or pick-up (with the coins or diamond it pays). Occupants never decide
// who wins: the encounter code calls these operations in the order its
// choreography needs.
//
// This header holds the base; the kinds live in their own files and are
// included at the bottom, so code that talks to the family includes this one.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/routine/Routine.h"
#include "game/actors/ActorServices.h"
#include "game/content/LevelData.h"

namespace tb {

class AudioSource;
class ChallengeFloor;
class TextRenderer;

class ChallengeEnemy : public Component {
  TB_COMPONENT(ChallengeEnemy)
 public:
  Ref<TextRenderer> strengthText;  // the number; kinds without one leave it empty
  int strength = 0;
  Ref<ChallengeFloor> currentFloor;  // the cell; its `enemy` points back here
  OppositeType enemyType = OppositeType::STICK;
  float upLocalPos = 0;     // where it stands in a cell, along the cell's up axis
  float rightLocalPos = 0;  // and along its right axis
  Ref<AudioSource> audioSource;
  int enemyId = 0;  // as given to Setup; its meaning depends on the kind

  /// Shows the number; without a strength text nothing is stored.
  virtual void Setup(int newStrength, int newEnemyId);
  /// Empties the cell at once and hides the number.
  virtual void Die();
  virtual void JumpUp();
  virtual void JumpDown();
  virtual void GetHit() {}
  virtual void Idle() {}
  virtual void Win() {}
  /// On the own channel, only while sound effects are on.
  void PlayAudio(const SoundClip& newClip);

  void RemapRefs(const CloneMap& m) override;

 protected:
  /// The number's text, when there is a strength text.
  void ShowText(const std::string& text);
  /// Scales the occupant to 0 over `duration`, then hides it.
  void ShrinkAndHide(float duration);

  // The girl's and the treasure's pay-out: five icons 0.1 s apart, 20 coins as each lands.
  static constexpr int kPayoutIcons = 5;
  static constexpr int kPayoutCoins = 20;
  // A member function rather than a lambda in PayOut: a closure type kept in the coroutine frame
  // has no linkage, which GCC warns about.
  static void CreditPayoutIcon();
  static constexpr float kPayoutInterval = 0.1f;
  static constexpr float kSpawnTime = 0.25f;
  static constexpr float kFlyTime = 0.25f;
  /// `icon` flies from `origin` to the coin display; a scaled flight starts at `size`.
  /// `afterLast` runs once the fifth icon is sent. Run it on the occupant.
  static Routine PayOut(Currency icon, Vec3 origin, bool scaled, Vec3 size, std::function<void()> afterLast);
};

}  // namespace tb

#include "game/actors/DiamondChallenge.h"
#include "game/actors/GirlChallenge.h"
#include "game/actors/ItemChallenge.h"
#include "game/actors/MonsterChallenge.h"
#include "game/actors/ObstacleChallenge.h"
#include "game/actors/StickChallenge.h"
#include "game/actors/TreasureChallenge.h"
#include "game/actors/WeaponChallenge.h"
