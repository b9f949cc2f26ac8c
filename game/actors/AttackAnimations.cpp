/*
 * Picks idles, attacks, weapon skins and body rigs for fighters, and loads and checks the JSON
 * data behind those picks. LoadAttackAnimCatalogue and LoadAnimConfig append messages to the
 * caller's error list and judge success by whether it grew, so errors from earlier calls don't
 * fail them. AttackAnimManager holds its own copy of the attack lists, so a loaded catalogue has
 * no effect on it until SetCatalogue runs. An index from its two pickers goes back into
 * GetAttackAnimData with the same weapon.
 */
#include "game/actors/AttackAnimations.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/audio/SoundCatalogue.h"
#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonJson.h"

namespace tb {

namespace {
// The catalogue and the manager carry the same nine lists by the same names.
template <class Lists>
const std::vector<AttackAnimData>* AttackListOf(const Lists& l, WeaponType type) {
  // There is no default case, so a value outside the nine falls through to the null return. The
  // pointer refers into l and lives no longer than it.
  switch (type) {
    case WeaponType::BASE:
      return &l.baseAttackAnimData;
    case WeaponType::SWORD:
      return &l.swordAttackAnimData;
    case WeaponType::AXE:
      return &l.axeAttackAnimData;
    case WeaponType::SCYTHE:
      return &l.scytherAttackAnimData;
    case WeaponType::HAMMER:
      return &l.hammerAttackAnimData;
    case WeaponType::BLADE:
      return &l.bladeAttackAnimData;
    case WeaponType::GUN:
      return &l.gunAttackAnimData;
    case WeaponType::BIG_GUN:
      return &l.bigGunAttackAnimData;
    case WeaponType::MACHINE_GUN:
      return &l.machineGunAttackAnimData;
  }
  return nullptr;
}
}  // namespace

float AttackAnimData::TotalAttackTime() const {
  float t = 0;
  for (float v : attackTime) t += v;
  return t;
}

const std::vector<AttackAnimData>* AttackAnimCatalogue::ListFor(WeaponType type) const {
  return AttackListOf(*this, type);
}

// ------------------------------------------------------------------ AnimConfig

AnimRef AnimConfig::GetIdleAnim(const WeaponData& weapon) const {
  // Axe, hammer, blade and machine gun have no case here and share the bare idle with BASE.
  switch (weapon.weaponType) {
    case WeaponType::SWORD:
      return swordIdleAnim;
    case WeaponType::SCYTHE:
      return scytherIdleAnim;
    case WeaponType::GUN:
      return gunIdleAnim;
    case WeaponType::BIG_GUN:
      return bigGunIdleAnim;
    default:
      return baseIdleAnim;
  }
}

// The id is used directly as a position, which holds because LoadAnimConfig reports any weapon
// whose weaponID differs from its index. With no weapons loaded the result is a default record.
WeaponData AnimConfig::GetWeapon(int weaponId) const {
  const auto& all = allWeaponsScript.allWeapons;
  if (weaponId >= 0 && weaponId < static_cast<int>(all.size())) return all[weaponId];
  spdlog::error("AnimConfig: no weapon {}", weaponId);
  return all.empty() ? WeaponData{} : all.front();
}

const std::string& AnimConfig::GetWeaponSkin(int weaponId) const {
  // Static because a reference to it is returned. The other returns refer into allWeaponSkinsStr
  // and last only until that list changes.
  static const std::string kNone;
  if (weaponId >= 0 && weaponId < static_cast<int>(allWeaponSkinsStr.size())) return allWeaponSkinsStr[weaponId];
  spdlog::error("AnimConfig: no weapon skin for weapon {}", weaponId);
  return allWeaponSkinsStr.empty() ? kNone : allWeaponSkinsStr.front();
}

// ------------------------------------------------------------------ AttackAnimManager

void AttackAnimManager::WriteSpecialDie(bool value) {
  if (setSpecialDie)
    setSpecialDie(value);
  else
    spdlog::warn("AttackAnimManager: no save record bound, isSpecialDie={} dropped", value);
}

void AttackAnimManager::SetCatalogue(const AttackAnimCatalogue& c) {
  baseAttackAnimData = c.baseAttackAnimData;
  swordAttackAnimData = c.swordAttackAnimData;
  axeAttackAnimData = c.axeAttackAnimData;
  scytherAttackAnimData = c.scytherAttackAnimData;
  hammerAttackAnimData = c.hammerAttackAnimData;
  bladeAttackAnimData = c.bladeAttackAnimData;
  gunAttackAnimData = c.gunAttackAnimData;
  bigGunAttackAnimData = c.bigGunAttackAnimData;
  machineGunAttackAnimData = c.machineGunAttackAnimData;
}

const std::vector<AttackAnimData>* AttackAnimManager::ListFor(WeaponType type) const {
  return AttackListOf(*this, type);
}

// The flag is written even for an unknown type. The list's last entry, the combo, can come up here
// too, but then isSpecialDie stays false.
int AttackAnimManager::GetRandomAnimFight(const WeaponData& weapon) {
  WriteSpecialDie(false);
  const auto* list = ListFor(weapon.weaponType);
  if (!list) return 0;
  return random.Range(0, static_cast<int>(list->size()));
}

// Draws no random number, so a combo doesn't shift later picks in a seeded run. A list of four
// attacks gives 3.
int AttackAnimManager::GetComboAnimFight(const WeaponData& weapon) {
  WriteSpecialDie(true);
  const auto* list = ListFor(weapon.weaponType);
  if (!list || list->empty()) return 0;
  return static_cast<int>(list->size()) - 1;
}

AttackAnimData AttackAnimManager::GetAttackAnimData(const WeaponData& weapon, int id, int /*percentage*/) const {
  const auto* list = ListFor(weapon.weaponType);
  if (!list) list = &baseAttackAnimData;
  if (id < 0 || id >= static_cast<int>(list->size())) {
    spdlog::error("AttackAnimManager: no attack {} for weapon type {}", id, static_cast<int>(weapon.weaponType));
    return list->empty() ? AttackAnimData{} : list->front();
  }
  return (*list)[id];
}

Node* AttackAnimManager::GetRandomDieSpecial() {
  // Returns before drawing, so an empty list neither indexes out of range nor uses up a random
  // number. The node stays owned by the template list.
  if (dieSpecialVfxTemplates.empty()) return nullptr;
  return dieSpecialVfxTemplates[random.Range(0, static_cast<int>(dieSpecialVfxTemplates.size()))].get();
}

// ------------------------------------------------------------------ PlayerAnimControl, SkinConfig

bool PlayerAnimControl::SetAnimation(Skeleton& rig, const AnimRef& anim, bool loop, float timeScale) const {
  return rig.SetAnimation(anim.anim, loop, timeScale);
}

bool PlayerAnimControl::SetAnimation(Skeleton& rig, const std::string& anim, bool loop, float timeScale) const {
  return rig.SetAnimation(anim, loop, timeScale);
}

std::shared_ptr<const SkeletonData> SkinConfig::GetSkinAsset(int bodyId) const {
  if (bodyId >= 0 && bodyId < static_cast<int>(skinAsset.size()) && skinAsset[bodyId]) return skinAsset[bodyId];
  spdlog::error("SkinConfig: no rig for body skin {}", bodyId);
  return skinAsset.empty() ? nullptr : skinAsset.front();
}

// ------------------------------------------------------------------ content

namespace {

// Clamping keeps each channel within two digits, so the text is always seven characters and fits
// buf with its terminator. A channel of 0.8 becomes 204, written CC.
std::string Hex(const Color& c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

bool KnownClip(const std::string& name) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const SoundRecipe& r : DefaultSoundRecipes()) n.push_back(r.name);
    return n;
  }();
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// Rigs by file, loaded once per load call.
class RigCache {
 public:
  explicit RigCache(std::string dir) : dir_(std::move(dir)) {}
  const SkeletonData* Get(const std::string& file, std::vector<std::string>& errors) {
    auto it = rigs_.find(file);
    if (it != rigs_.end()) return it->second.get();
    std::string error;
    auto data = LoadSkeletonData(JoinPath(dir_, file), &error);
    if (!data) errors.push_back(error);
    // A failed load is stored too, as null, so a rig named twice is reported once. The raw pointer
    // stays valid as long as this cache.
    return (rigs_[file] = data).get();
  }

 private:
  std::string dir_;
  std::map<std::string, std::shared_ptr<const SkeletonData>> rigs_;
};

void CheckAnimRef(const AnimRef& ref, const SkeletonData* rig, const std::string& pointer,
                  std::vector<std::string>& errors) {
  // A null rig skips the name check, since there is nothing to search; the failed or missing rig
  // is reported where it is loaded.
  if (ref.anim.empty())
    errors.push_back(pointer + "/anim: empty");
  else if (rig && !rig->FindAnimation(ref.anim))
    errors.push_back(pointer + "/anim: no animation \"" + ref.anim + "\" in rig " + rig->name);
  if (ref.timeToNextAnim < 0) errors.push_back(pointer + "/timeToNextAnim: negative");
}

template <class T>
bool ReadRecord(const Json& j, T& out, const std::string& file, std::vector<std::string>& errors) {
  JsonReader reader;
  reader.Read(j, out);
  for (const auto& e : reader.errors()) errors.push_back(file + ": " + e);
  return reader.ok();
}

// The checkers write bare pointers such as /girlIdle/anim; this puts the file name in front of the
// entries from the given index on and leaves earlier ones as they are.
void Prefix(std::vector<std::string>& errors, size_t from, const std::string& file) {
  for (size_t i = from; i < errors.size(); ++i) errors[i] = file + ": " + errors[i];
}

}  // namespace

std::shared_ptr<const SkeletonData> MakeBodySkin(nlohmann::json& heroRig, const Color& color, std::string* error) {
  const Color dark{color.r * 0.8f, color.g * 0.8f, color.b * 0.8f, 1};
  // The caller's document is changed, but both entries are overwritten on each call, so no shade
  // carries over to the next skin.
  nlohmann::json& palette = heroRig["palette"];
  palette["skin"] = Hex(color);
  palette["back"] = Hex(dark);
  return ParseSkeletonData(heroRig, error);
}

std::optional<Json> ReadJsonFile(const std::string& path, std::vector<std::string>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(path + ": cannot be read");
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = ParseJson(ss.str());
  if (!j) {
    errors.push_back(path + ": " + j.error());
    return std::nullopt;
  }
  return *j;
}

void CheckAttackAnimData(const AttackAnimData& a, const SkeletonData* rig, const std::string& pointer,
                         std::vector<std::string>& errors) {
  // Stays null without a rig or a matching animation; the comparison with hit events is then
  // skipped, while the other checks still run.
  const Animation* anim = nullptr;
  if (a.anim.empty())
    errors.push_back(pointer + "/anim: empty");
  else if (rig && !(anim = rig->FindAnimation(a.anim)))
    errors.push_back(pointer + "/anim: no animation \"" + a.anim + "\" in rig " + rig->name);
  if (a.attackTime.empty()) errors.push_back(pointer + "/attackTime: needs at least one blow");
  for (size_t i = 0; i < a.attackTime.size(); ++i)
    if (a.attackTime[i] < 0) errors.push_back(pointer + "/attackTime/" + std::to_string(i) + ": negative");
  if (a.range <= 0) errors.push_back(pointer + "/range: must be above 0");
  if (a.duration < a.TotalAttackTime())
    errors.push_back(pointer + "/duration: ends before the last blow at " + std::to_string(a.TotalAttackTime()));
  if (!KnownClip(a.attackAudio)) errors.push_back(pointer + "/attackAudio: no clip \"" + a.attackAudio + "\"");
  if (!anim) return;
  // The blows must land when the animation shows them.
  std::vector<float> hits;
  for (const EventKey& e : anim->events)
    if (e.name == "hit") hits.push_back(e.time);
  if (hits.empty()) return;
  // Blows and events are paired by position, so unequal counts would compare the wrong ones or run
  // past attackTime.
  if (hits.size() != a.attackTime.size()) {
    errors.push_back(pointer + "/attackTime: " + std::to_string(a.attackTime.size()) + " blows, animation \"" + a.anim +
                     "\" shows " + std::to_string(hits.size()));
    return;
  }
  // The running sum turns gaps into moments. Gaps of 0.3 and 0.4 match hits at 0.3 and 0.7; a hit
  // at 0.75 is reported. One wrong gap also shifts the later blows.
  float t = 0;
  for (size_t i = 0; i < hits.size(); ++i) {
    t += a.attackTime[i];
    if (std::fabs(t - hits[i]) > 0.01f)
      errors.push_back(pointer + "/attackTime/" + std::to_string(i) + ": blow at " + std::to_string(t) +
                       " s, animation shows it at " + std::to_string(hits[i]) + " s");
  }
}

std::optional<AttackAnimCatalogue> LoadAttackAnimCatalogue(const std::string& assetsDir,
                                                           std::vector<std::string>& errors) {
  const std::string file = JoinPath(assetsDir, "attacks.json");
  auto j = ReadJsonFile(file, errors);
  if (!j) return std::nullopt;
  AttackAnimCatalogue c;
  const size_t before = errors.size();
  if (!ReadRecord(*j, c, file, errors)) return std::nullopt;
  RigCache rigs(assetsDir);
  const SkeletonData* rig = nullptr;
  if (c.rig.empty())
    errors.push_back(file + ": /rig: missing");
  else
    rig = rigs.Get(c.rig, errors);
  const auto& names = json_detail::FieldNames<AttackAnimCatalogue>();
  const size_t mark = errors.size();
  for (int t = 0; t < kWeaponTypeCount; ++t) {
    // Field 0 is rig, so the list of type t is field t + 1: type 0 reads baseAttackAnimData. The
    // order in TB_JSON_FIELDS and the WeaponType values must stay in step, or messages name the
    // wrong list.
    const std::string& name = names[t + 1];
    const auto& list = *c.ListFor(static_cast<WeaponType>(t));
    if (!j->contains(name) || list.empty()) errors.push_back("/" + name + ": needs at least one attack");
    for (size_t i = 0; i < list.size(); ++i)
      CheckAttackAnimData(list[i], rig, "/" + name + "/" + std::to_string(i), errors);
  }
  Prefix(errors, mark, file);
  if (errors.size() != before) return std::nullopt;
  return c;
}

bool LoadAnimConfig(AnimConfig& cfg, const std::string& assetsDir, std::vector<std::string>& errors) {
  const size_t before = errors.size();
  const std::string weaponsFile = JoinPath(assetsDir, "weapons/weapons.json");
  // A failure here doesn't stop the function, so faults in both files can be reported in one run.
  // The final size comparison still makes the result false.
  if (auto w = ReadJsonFile(weaponsFile, errors)) {
    ReadRecord(*w, cfg.allWeaponsScript, weaponsFile, errors);
    const auto& all = cfg.allWeaponsScript.allWeapons;
    for (size_t k = 0; k < all.size(); ++k) {
      const std::string at = weaponsFile + ": /allWeapons/" + std::to_string(k);
      // GetWeapon looks a weapon up by position, so ids must run 0, 1, 2 without gaps or
      // duplicates.
      if (all[k].weaponID != static_cast<int>(k)) errors.push_back(at + "/weaponID: must equal its position");
      const int type = static_cast<int>(all[k].weaponType);
      if (type < 0 || type >= kWeaponTypeCount) errors.push_back(at + "/weaponType: not a weapon type");
    }
  }

  const std::string file = JoinPath(assetsDir, "anim_config.json");
  auto j = ReadJsonFile(file, errors);
  if (!j) return false;
  if (!ReadRecord(*j, cfg, file, errors)) return false;
  struct Rigs {
    std::string rig, girlRig, rainbowRig;
    TB_JSON_FIELDS(rig, girlRig, rainbowRig)
  } files;
  // The rig names are no fields of AnimConfig, hence a second read. Errors it adds are counted at
  // the end.
  ReadRecord(*j, files, file, errors);

  RigCache rigs(assetsDir);
  const SkeletonData* hero = rigs.Get(files.rig, errors);
  const SkeletonData* girl = rigs.Get(files.girlRig, errors);
  const SkeletonData* rainbow = rigs.Get(files.rainbowRig, errors);
  const size_t mark = errors.size();
  const auto& names = json_detail::FieldNames<AnimConfig>();
  size_t i = 0;
  // Walk the declared members: AnimRefs of the girl play on her rig, the rest on the hero's.
  std::apply(
      [&](const auto&... member) {
        (
            [&](const auto& m) {
              // The index moves on for each member, AnimRef or not, so names and members stay
              // paired. The comma fold guarantees left-to-right order.
              const std::string& name = names[i++];
              using M = std::remove_cvref_t<decltype(m)>;
              if constexpr (std::is_same_v<M, AnimRef>) {
                if (!j->contains(name)) errors.push_back("/" + name + ": missing");
                // rfind with position 0 matches only at the start, so girlDance is checked on the
                // girl's rig and danceAnim on the hero's.
                CheckAnimRef(m, name.rfind("girl", 0) == 0 ? girl : hero, "/" + name, errors);
              }
            }(member),
            ...);
      },
      cfg.JsonTie());
  CheckAttackAnimData(cfg.rainbowFartAnimData, rainbow, "/rainbowFartAnimData", errors);
  const auto& weapons = cfg.allWeaponsScript.allWeapons;
  // Skins are looked up by weapon id, so the two lists need equal lengths.
  if (cfg.allWeaponSkinsStr.size() != weapons.size())
    errors.push_back("/allWeaponSkinsStr: " + std::to_string(cfg.allWeaponSkinsStr.size()) + " skins for " +
                     std::to_string(weapons.size()) + " weapons");
  for (size_t k = 0; k < cfg.allWeaponSkinsStr.size(); ++k)
    if (hero && !hero->FindSkin(cfg.allWeaponSkinsStr[k]))
      errors.push_back("/allWeaponSkinsStr/" + std::to_string(k) + ": no skin \"" + cfg.allWeaponSkinsStr[k] +
                       "\" in rig " + hero->name);
  Prefix(errors, mark, file);
  return errors.size() == before;
}

bool LoadBodySkins(SkinConfig& cfg, const std::string& assetsDir, const std::vector<Color>& colorsById,
                   std::vector<std::string>& errors) {
  const std::string file = JoinPath(assetsDir, "rigs/hero.json");
  // Each body skin is the hero rig with its "skin" and "back" colours swapped: one shared parse
  // of the file (usually preloaded at start-up), recoloured per colour; every replay asks for
  // the same skins, so they are kept while the file and the colours stay the same.
  struct Cached {
    std::filesystem::file_time_type mtime;
    std::vector<std::shared_ptr<const SkeletonData>> skins;
  };
  static std::mutex mutex;
  static std::map<std::string, Cached> cache;
  // The key holds the path and the colours in id order, for example path|#FF0000|#00FF00. The same
  // colours in another order make a separate entry, as ids are positions.
  std::string key = file;
  for (const Color& c : colorsById) key += "|" + Hex(c);
  std::error_code ec;
  // Read before the rig is loaded: if the file changes in between, the stored time is the older
  // one and the next call loads again.
  const auto mtime = std::filesystem::last_write_time(file, ec);
  // Held until the return, so a second thread asking for the same skins waits and then finds them
  // in the cache.
  std::lock_guard<std::mutex> lock(mutex);
  // When the file time can't be read, the cache is neither used nor filled, since a changed file
  // couldn't be noticed.
  if (auto it = cache.find(key); !ec && it != cache.end() && it->second.mtime == mtime) {
    cfg.skinAsset = it->second.skins;
    return true;
  }
  std::string error;
  auto hero = LoadSkeletonData(file, &error);
  if (!hero) {
    errors.push_back(error);
    return false;
  }
  // Through the same #RRGGBB text as an authored palette, so the colours match a parse.
  auto quantised = [](const Color& c) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Red goes in the top byte, then green, then blue. A grey of 0.5 rounds to 128 and gives
    // 0x808080; its dark shade, 0.4, gives 102 and 0x666666.
    return Color::Hex((byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b));
  };
  cfg.skinAsset.clear();
  for (const Color& c : colorsById) {
    const Color dark{c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, 1};
    cfg.skinAsset.push_back(Recolored(*hero, {{"skin", quantised(c)}, {"back", quantised(dark)}}));
  }
  if (!ec) cache[key] = {mtime, cfg.skinAsset};
  return true;
}

}  // namespace tb
