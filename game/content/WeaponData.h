// The weapon catalogue: one record per weapon id, authored in assets/weapons/weapons.json.
#pragma once

#include <string>
#include <vector>

namespace tb {

enum class WeaponType : int {
  BASE = 0,
  SWORD = 1,
  AXE = 2,
  SCYTHE = 3,
  HAMMER = 4,
  BLADE = 5,
  GUN = 6,
  BIG_GUN = 7,
  MACHINE_GUN = 8,
};

struct WeaponData {
  int weaponID = 0;  // its index in the catalogue
  WeaponType weaponType = WeaponType::BASE;
  std::string weaponSprite;

  bool operator==(const WeaponData&) const = default;
  TB_JSON_FIELDS(weaponID, weaponType, weaponSprite)
};

struct WeaponScriptable {
  std::vector<WeaponData> allWeapons;  // indexed by weapon id

  bool operator==(const WeaponScriptable&) const = default;
  TB_JSON_FIELDS(allWeapons)
};

}  // namespace tb
