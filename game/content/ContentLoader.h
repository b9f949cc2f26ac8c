// Loads and checks the authored content under assets/: level definitions of
// both modes, the challenge reward table, the skin catalogues and the weapon
// catalogue. Every problem is reported as "file: /json/pointer: reason"; the
// caller decides what to do (start-up stops with exit code 2).
//
// Files:
//   levels/main/list.json, levels/challenge/list.json  {"levels": ["level_001.json", ...]}
//                                                      (names relative to the list, in play order)
//   levels/challenge/rewards.json                      ChallengeRewardScriptable
//   skins/head.json, body.json, set.json, weapon.json  ListSkinData
//   weapons/weapons.json                               WeaponScriptable
//   castles/list.json                                  {"castles": ["castle_01.json", ...]} (castle order)
//   castles/castle_NN.json                             CastleTemplate
// Every member of every record is required; unknown members are ignored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/CastleData.h"
#include "game/content/LevelData.h"
#include "game/content/WeaponData.h"
#include "game/foundation/SkinData.h"

namespace tb {

/// The biggest grid the game can show, and the biggest content file it reads.
constexpr int kMaxGridColumns = 12;
constexpr int kMaxGridRows = 12;
constexpr size_t kMaxContentBytes = 1024 * 1024;

/// How many templates and catalogue entries level ids may index; a negative count is not checked.
struct LevelLimits {
  int monsterCount = -1;   // monster templates (MONSTER enemyId)
  int bossCount = -1;      // boss templates (bossId of the boss goals)
  int weaponCount = -1;    // weapons (STICK, WEAPON, WEAPON_AD enemyId)
  int bodySkinCount = -1;  // body skins (STICK_SKIN enemyId)
  int itemCount = -1;      // item sprites (ITEM enemyId)
};

struct GameContent {
  std::vector<ChallengeLevelScriptable> mainLevels;       // play order
  std::vector<ChallengeLevelScriptable> challengeLevels;  // play order
  ChallengeRewardScriptable challengeRewards;
  ListSkinData headData{SkinType::Head, {}};
  ListSkinData bodyData{SkinType::Body, {}};
  ListSkinData setData{SkinType::Set, {}};
  ListSkinData weaponData{SkinType::Weapon, {}};
  WeaponScriptable weapons;
  std::vector<CastleTemplate> castles;  // castle order
};

struct ContentResult {
  GameContent content;
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

struct ContentLoader {
  // Each Parse* reads JSON text; `file` only names it in the messages. On failure the
  // result is empty and at least one message was appended to errors.
  static std::optional<ChallengeLevelScriptable> ParseLevel(std::string_view text, const std::string& file,
                                                            const LevelLimits& limits,
                                                            std::vector<std::string>& errors);
  static std::optional<ListSkinData> ParseSkinList(std::string_view text, const std::string& file, SkinType expected,
                                                   std::vector<std::string>& errors);
  static std::optional<WeaponScriptable> ParseWeapons(std::string_view text, const std::string& file,
                                                      std::vector<std::string>& errors);
  static std::optional<ChallengeRewardScriptable> ParseRewards(std::string_view text, const std::string& file,
                                                               std::vector<std::string>& errors);
  static std::optional<CastleTemplate> ParseCastle(std::string_view text, const std::string& file,
                                                   std::vector<std::string>& errors);
  /// The file names of the castle list, in order.
  static std::optional<std::vector<std::string>> ParseCastleList(std::string_view text, const std::string& file,
                                                                 std::vector<std::string>& errors);
  /// The file names of a level list, in order.
  static std::optional<std::vector<std::string>> ParseLevelList(std::string_view text, const std::string& file,
                                                                std::vector<std::string>& errors);

  /// Loads every content file under assetsDir. Weapon and body-skin counts default to the
  /// loaded catalogues when the limits leave them unchecked.
  static ContentResult LoadAll(const std::string& assetsDir, LevelLimits limits);

  /// The whole text of a file; empty (and a message) when it cannot be read or is over kMaxContentBytes.
  static std::optional<std::string> ReadText(const std::string& path, std::vector<std::string>& errors);
};

}  // namespace tb
