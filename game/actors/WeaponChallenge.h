// Pickups that change the hero: a weapon with a strength bonus (also offered
// for an advertisement), and a body skin. Weapons wear the colour of the
// body skin the hero has on, so they look like the hero's own.
#pragma once

#include "game/actors/ChallengeEnemy.h"

namespace tb {

class SpriteRenderer;

class WeaponChallenge : public ChallengeEnemy {
  TB_COMPONENT(WeaponChallenge)
 public:
  Ref<SpriteRenderer> rend;
  int weaponId = 0;

  /// enemyId is the weapon id: its picture, in the saved body skin's colour.
  void Setup(int newStrength, int newEnemyId) override;
  /// The colour of body skin `skinId` on the picture and the number; an unknown id changes nothing.
  void ChangeColor(int skinId);
  void Die() override;

  void RemapRefs(const CloneMap& m) override;
};

class WeaponAdChallenge : public WeaponChallenge {
  TB_COMPONENT(WeaponAdChallenge)
};

class StickSkinChallenge : public ChallengeEnemy {
  TB_COMPONENT(StickSkinChallenge)
 public:
  Ref<SpriteRenderer> rend;
  int skinId = 0;

  /// enemyId is the body skin offered: its shop picture.
  void Setup(int newStrength, int newEnemyId) override;
  void Die() override;

  void RemapRefs(const CloneMap& m) override;
};

}  // namespace tb
