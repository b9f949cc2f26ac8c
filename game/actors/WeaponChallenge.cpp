/*
 * Two pickups built the same way: Setup runs the base first, swaps in the picture found for the id
 * and then stores the id, while Die runs the base and shrinks the pickup away. The weapon also
 * takes the colour of the saved body skin.
 */
#include "game/actors/WeaponChallenge.h"

#include "engine/render/Renderer2D.h"
#include "game/actors/AttackAnimations.h"
#include "game/foundation/DataManager.h"

namespace tb {

void WeaponChallenge::Setup(int newStrength, int newEnemyId) {
  ChallengeEnemy::Setup(newStrength, newEnemyId);
  if (rend && AnimConfig::Exists()) {
    const WeaponData w = AnimConfig::instance->GetWeapon(newEnemyId);
    // If no sprite is found, the picture already on the renderer stays.
    if (auto sprite = SpriteLibrary::Find(w.weaponSprite)) rend->sprite = std::move(sprite);
  }
  if (DataManager* dm = ActorServices::Data(); dm && dm->dataSaved) ChangeColor(dm->dataSaved->currentBodyId);
  weaponId = newEnemyId;
}

void WeaponChallenge::ChangeColor(int skinId) {
  const SkinData* skin = ActorServices::FindBodySkin(skinId);
  if (!skin) return;
  // Picture and number are tinted independently, so a pickup lacking one still colours the other.
  if (rend) rend->color = skin->color;
  if (strengthText) strengthText->style.color = skin->color;
}

void WeaponChallenge::Die() {
  ChallengeEnemy::Die();
  ShrinkAndHide(0.5f);
}

void WeaponChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(rend);
}

void StickSkinChallenge::Setup(int newStrength, int newEnemyId) {
  ChallengeEnemy::Setup(newStrength, newEnemyId);
  if (DataManager* dm = ActorServices::Data(); dm && rend) {
    // The search does not stop at a match, so if two skins share the id, the later one with a
    // picture wins.
    for (const SkinData& s : dm->bodyData.skinDatas)
      if (s.id == newEnemyId)
        if (auto sprite = SpriteLibrary::Find(s.sprite)) rend->sprite = std::move(sprite);
  }
  skinId = newEnemyId;
}

void StickSkinChallenge::Die() {
  ChallengeEnemy::Die();
  ShrinkAndHide(0.5f);
}

void StickSkinChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(rend);
}

}  // namespace tb
