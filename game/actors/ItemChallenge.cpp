/*
 * Shows an item's "xN" and picks its picture by id, from the skin catalogue when that has a list,
 * otherwise from the built-in bottles.
 */
#include "game/actors/ItemChallenge.h"

#include <spdlog/spdlog.h>

#include "engine/render/Renderer2D.h"
#include "game/actors/AttackAnimations.h"

namespace tb {

void ItemChallenge::Setup(int newStrength, int newEnemyId) {
  enemyId = newEnemyId;
  strength = newStrength;
  ShowText(fmt::format("x{}", newStrength));
  if (!rend) return;
  if (!SkinConfig::Exists() || SkinConfig::instance->itemSkinSpr.empty()) {
    // No authored list yet: the built-in bottles.
    if (auto sprite = SpriteLibrary::Find(fmt::format("item_{}", newEnemyId))) rend->sprite = std::move(sprite);
    return;
  }
  const auto& sprites = SkinConfig::instance->itemSkinSpr;
  // With 4 sprites the valid ids are 0 to 3; id 4 is logged and the present picture stays.
  if (newEnemyId < 0 || newEnemyId >= static_cast<int>(sprites.size())) {
    spdlog::error("ItemChallenge: no item sprite {} ({} sprites)", newEnemyId, sprites.size());
    return;
  }
  // A name the library can't find also leaves the present picture in place.
  if (auto sprite = SpriteLibrary::Find(sprites[newEnemyId])) rend->sprite = std::move(sprite);
}

void ItemChallenge::Die() {
  ChallengeEnemy::Die();
  ShrinkAndHide(1);
}

void ItemChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(rend);
}

}  // namespace tb
