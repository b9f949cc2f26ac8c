// The battle's shared animation catalogue: which attack a fighter plays with a
// weapon, which attack is the finishing combo, which idle goes with a weapon,
// and which effect marks a special death. The data is authored under assets/
// (attacks.json, anim_config.json, rigs/); these components only select from it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Singleton.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/storage/Json.h"
#include "game/content/WeaponData.h"  // WeaponType, WeaponData, WeaponScriptable

namespace tb {

class Node;

/// One animation of a rig, by name.
struct AnimRef {
  std::string anim;
  float timeToNextAnim = 0;  // seconds; read for baseJumpDownAnim only

  bool operator==(const AnimRef&) const = default;
  TB_JSON_FIELDS(anim, timeToNextAnim)
};

struct AttackAnimData {
  std::string anim;               // played once on track 0
  std::vector<float> attackTime;  // intervals between blows; the last blow is the finishing one
  float range = 0;                // reach; farther targets are stepped towards first
  float duration = 0;             // seconds after the start at which the attacker goes on
  std::string attackAudio;        // clip name in the clip bank

  /// Seconds from the start of the attack to its last blow.
  float TotalAttackTime() const;
  bool operator==(const AttackAnimData&) const = default;
  TB_JSON_FIELDS(anim, attackTime, range, duration, attackAudio)
};

/// Number of weapon types, BASE to MACHINE_GUN.
inline constexpr int kWeaponTypeCount = 9;

/// The nine attack lists as authored (assets/attacks.json), in weapon type order.
struct AttackAnimCatalogue {
  std::string rig;  // rig file, relative to the assets folder, that holds the animations
  std::vector<AttackAnimData> baseAttackAnimData, swordAttackAnimData, axeAttackAnimData, scytherAttackAnimData,
      hammerAttackAnimData, bladeAttackAnimData, gunAttackAnimData, bigGunAttackAnimData, machineGunAttackAnimData;

  /// The list of a weapon type; null outside BASE..MACHINE_GUN.
  const std::vector<AttackAnimData>* ListFor(WeaponType type) const;
  TB_JSON_FIELDS(rig, baseAttackAnimData, swordAttackAnimData, axeAttackAnimData, scytherAttackAnimData,
                 hammerAttackAnimData, bladeAttackAnimData, gunAttackAnimData, bigGunAttackAnimData,
                 machineGunAttackAnimData)
};

class AnimConfig : public SingletonBehaviour<AnimConfig> {
  TB_COMPONENT(AnimConfig)
 public:
  WeaponScriptable allWeaponsScript;
  std::vector<std::string> allWeaponSkinsStr;  // rig skin per weapon id; entry 0 is bare hands
  AnimRef baseIdleAnim, swordIdleAnim, scytherIdleAnim, gunIdleAnim, bigGunIdleAnim;
  AnimRef baseRunAnim, bigGunRunAnim, machineGunRunAnim;
  AnimRef baseJumpDownAnim, baseJumpUpAnim, machineGunJumpDownAnim, machineGunJumpUpAnim;
  AnimRef danceAnim, danceClubAnim, danceWinAnim, getHitAnim, changeAnim, cryAnim;
  AnimRef girlIdle, girlDance, girlDrag, girlHelp;
  AttackAnimData rainbowFartAnimData;

  /// The idle that goes with a weapon (the bare idle for weapons without their own).
  AnimRef GetIdleAnim(const WeaponData& weapon) const;
  /// Weapon record by id; the bare-hands record for an unknown id (logged).
  WeaponData GetWeapon(int weaponId) const;
  /// Rig skin of a weapon id; entry 0 for an unknown id (logged).
  const std::string& GetWeaponSkin(int weaponId) const;

  TB_JSON_FIELDS(allWeaponSkinsStr, baseIdleAnim, swordIdleAnim, scytherIdleAnim, gunIdleAnim, bigGunIdleAnim,
                 baseRunAnim, bigGunRunAnim, machineGunRunAnim, baseJumpDownAnim, baseJumpUpAnim,
                 machineGunJumpDownAnim, machineGunJumpUpAnim, danceAnim, danceClubAnim, danceWinAnim, getHitAnim,
                 changeAnim, cryAnim, girlIdle, girlDance, girlDrag, girlHelp, rainbowFartAnimData)
};

class AttackAnimManager : public SingletonBehaviour<AttackAnimManager> {
  TB_COMPONENT(AttackAnimManager)
 public:
  Ref<Node> getHitVfxTemplate;
  std::vector<AttackAnimData> baseAttackAnimData, swordAttackAnimData, axeAttackAnimData, bladeAttackAnimData,
      hammerAttackAnimData, scytherAttackAnimData, gunAttackAnimData, bigGunAttackAnimData, machineGunAttackAnimData;
  std::vector<Ref<Node>> dieSpecialVfxTemplates;
  Ref<Node> flameTemplate;
  float flameDelay = 0.15f;
  bool isFlame = false;  // the duel shows the flame on the hero's next winning attack and clears it

  /// Writes the save record's isSpecialDie; BindSaveRecord points it at a data manager.
  std::function<void(bool)> setSpecialDie;
  template <class DM>
  void BindSaveRecord(DM& dataManager) {
    setSpecialDie = [dm = &dataManager](bool value) {
      if (dm->dataSaved) dm->dataSaved->isSpecialDie = value;
    };
  }
  /// Seeded from the run's seed, so seeded runs choose the same attacks.
  Random random = Random::Make();

  /// Copies the nine attack lists.
  void SetCatalogue(const AttackAnimCatalogue& catalogue);

  /// Clears isSpecialDie; a uniform index over the weapon type's whole list (0 for unknown types).
  int GetRandomAnimFight(const WeaponData& weapon);
  /// Sets isSpecialDie; the index of the weapon type's combo, its last entry (0 for unknown types).
  int GetComboAnimFight(const WeaponData& weapon);
  /// A copy of entry id of the weapon type's list (the bare list for unknown types); percentage is unused.
  AttackAnimData GetAttackAnimData(const WeaponData& weapon, int id, int percentage = 0) const;
  /// A uniformly chosen special death effect template; null when there is none.
  Node* GetRandomDieSpecial();

  /// The list of a weapon type; null outside BASE..MACHINE_GUN.
  const std::vector<AttackAnimData>* ListFor(WeaponType type) const;

 private:
  void WriteSpecialDie(bool value);
};

/// Every animation change of the hero and the stick men goes through here.
class PlayerAnimControl : public SingletonBehaviour<PlayerAnimControl> {
  TB_COMPONENT(PlayerAnimControl)
 public:
  /// Replaces what plays on the rig's track, at speed timeScale; false (logged) for an unknown name.
  bool SetAnimation(Skeleton& rig, const AnimRef& anim, bool loop, float timeScale = 1) const;
  bool SetAnimation(Skeleton& rig, const std::string& anim, bool loop, float timeScale = 1) const;
};

class SkinConfig : public SingletonBehaviour<SkinConfig> {
  TB_COMPONENT(SkinConfig)
 public:
  /// Hero rig per body skin id; every entry is the same rig in that skin's colours.
  std::vector<std::shared_ptr<const SkeletonData>> skinAsset;
  /// Sprite names of the multiplier items, by item id.
  std::vector<std::string> itemSkinSpr;

  /// Rig for a body skin id; entry 0 for an unknown id (logged), null when empty.
  std::shared_ptr<const SkeletonData> GetSkinAsset(int bodyId) const;
};

// ------------------------------------------------------------------ content

/// The hero rig coloured for one body skin: its palette's "skin" takes the colour, "back" a darker shade.
/// Only the rig's palette is rewritten, so one document serves every colour.
std::shared_ptr<const SkeletonData> MakeBodySkin(nlohmann::json& heroRig, const Color& color, std::string* error);

/// Reads a JSON file; errors read "path: reason".
std::optional<Json> ReadJsonFile(const std::string& path, std::vector<std::string>& errors);

/// Checks one attack record: the animation exists in the rig, the blows fit in the duration, the
/// clip is a known one, and the rig's "hit" events (if any) fall on the blows. Errors "pointer: reason".
void CheckAttackAnimData(const AttackAnimData& a, const SkeletonData* rig, const std::string& pointer,
                         std::vector<std::string>& errors);

/// assets/attacks.json: every list present with at least one entry; every record checked against its rig.
std::optional<AttackAnimCatalogue> LoadAttackAnimCatalogue(const std::string& assetsDir,
                                                           std::vector<std::string>& errors);

/// assets/anim_config.json and weapons/weapons.json into cfg; every name checked against the rig that plays it.
bool LoadAnimConfig(AnimConfig& cfg, const std::string& assetsDir, std::vector<std::string>& errors);

/// One hero rig per body skin: colorsById[id] is the colour of body skin id (the skin catalogue's).
bool LoadBodySkins(SkinConfig& cfg, const std::string& assetsDir, const std::vector<Color>& colorsById,
                   std::vector<std::string>& errors);

}  // namespace tb
