// Authored looks of the battle's other actors (assets/actors.json: monster,
// boss, rainbow boss and girl rigs with their idle, hit and attack) and the
// weapons' pickup pictures (assets/weapons/art.json).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/skeleton/SkeletonData.h"
#include "game/actors/AttackAnimations.h"

namespace tb {

struct ActorArt {
  std::string name;
  std::string rig;  // rig file, relative to the assets folder
  AnimRef idleAnim;
  AnimRef getHitAnim;
  AttackAnimData attackAnimData;
  std::string ragdollBone;  // first bone the ragdoll turns into a body

  TB_JSON_FIELDS(name, rig, idleAnim, getHitAnim, attackAnimData, ragdollBone)
};

struct ActorCatalogue {
  std::vector<ActorArt> monsters;  // by monster template id
  std::vector<ActorArt> bosses;    // by boss template id
  ActorArt rainbowBoss;
  ActorArt girl;

  TB_JSON_FIELDS(monsters, bosses, rainbowBoss, girl)
};

/// assets/actors.json with every rig loaded and every animation and attack checked.
std::optional<ActorCatalogue> LoadActorCatalogue(const std::string& assetsDir, std::vector<std::string>& errors);

struct WeaponArt {
  int weaponID = 0;
  std::string skin;    // the rig skin that puts it in the hero's hand
  std::string sprite;  // picture name used by pickups and popups
  Attachment drawing;  // the picture, about 2 units across, centred on the origin
};

/// assets/weapons/art.json, in weapon id order.
std::optional<std::vector<WeaponArt>> LoadWeaponArt(const std::string& assetsDir, std::vector<std::string>& errors);

}  // namespace tb
