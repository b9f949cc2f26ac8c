/*
 * Reads the two art files and checks them against the skeleton data they refer to. Problems are
 * gathered as text with the file and JSON path, so one run reports as many as it can. Either
 * loader returns a value only if its own run added no error. Rigs are loaded here just for
 * checking; callers get names and drawings.
 */
#include "game/actors/ActorArt.h"


#include <nlohmann/json.hpp>

#include "engine/skeleton/SkeletonJson.h"

namespace tb {
namespace {

// "assets" and "actors.json" give "assets/actors.json". An empty dir adds no slash, which would
// turn a relative path into an absolute one.
std::string JoinPath(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

// Without a rig the remaining checks have nothing to look names up in, so it stops there;
// otherwise each check runs even if an earlier one failed.
void CheckActor(const ActorArt& a, const std::string& assetsDir, const std::string& ptr,
                std::vector<std::string>& errors) {
  std::string error;
  auto rig = a.rig.empty() ? nullptr : LoadSkeletonData(JoinPath(assetsDir, a.rig), &error);
  if (!rig) {
    errors.push_back(ptr + "/rig: " + (a.rig.empty() ? std::string("missing") : error));
    return;
  }
  for (const auto& [field, ref] : {std::pair{"idleAnim", &a.idleAnim}, std::pair{"getHitAnim", &a.getHitAnim}})
    if (!rig->FindAnimation(ref->anim))
      errors.push_back(ptr + "/" + field + "/anim: no animation \"" + ref->anim + "\" in rig " + rig->name);
  CheckAttackAnimData(a.attackAnimData, rig.get(), ptr + "/attackAnimData", errors);
  const int bone = rig->FindBone(a.ragdollBone);
  // The sign test must come first, as it guards the index into bones. A bone of zero length is
  // refused like a missing one.
  if (bone < 0 || rig->bones[bone].length <= 0)
    errors.push_back(ptr + "/ragdollBone: no bone \"" + a.ragdollBone + "\" with a length in rig " + rig->name);
}

}  // namespace

std::optional<ActorCatalogue> LoadActorCatalogue(const std::string& assetsDir, std::vector<std::string>& errors) {
  const std::string file = JoinPath(assetsDir, "actors.json");
  auto j = ReadJsonFile(file, errors);
  if (!j) return std::nullopt;
  ActorCatalogue c;
  JsonReader reader;
  reader.Read(*j, c);
  // A separate list lets the file name be put in front once, below, and keeps errors the caller
  // already had from failing this load.
  std::vector<std::string> found = reader.errors();
  if (c.monsters.empty()) found.push_back("/monsters: needs at least one monster");
  if (c.bosses.empty()) found.push_back("/bosses: needs at least one boss");
  for (size_t i = 0; i < c.monsters.size(); ++i)
    CheckActor(c.monsters[i], assetsDir, "/monsters/" + std::to_string(i), found);
  for (size_t i = 0; i < c.bosses.size(); ++i)
    CheckActor(c.bosses[i], assetsDir, "/bosses/" + std::to_string(i), found);
  CheckActor(c.rainbowBoss, assetsDir, "/rainbowBoss", found);
  CheckActor(c.girl, assetsDir, "/girl", found);
  for (auto& e : found) errors.push_back(file + ": " + e);
  if (!found.empty()) return std::nullopt;
  return c;
}

std::optional<std::vector<WeaponArt>> LoadWeaponArt(const std::string& assetsDir, std::vector<std::string>& errors) {
  const std::string file = JoinPath(assetsDir, "weapons/art.json");
  auto j = ReadJsonFile(file, errors);
  if (!j) return std::nullopt;
  if (!j->contains("weapons") || !(*j)["weapons"].is_array()) {
    errors.push_back(file + ": /weapons: expected an array");
    return std::nullopt;
  }
  // The drawings use the rig's primitive format; read them through a one-slot rig so
  // they are checked the same way.
  nlohmann::json rig = {{"name", "weaponArt"},
                        {"bones", {{{"name", "root"}}}},
                        {"slots", {{{"name", "sprite"}, {"bone", "root"}}}},
                        {"skins", {{"default", {{"sprite", nlohmann::json::object()}}}}}};
  // Going through text rebuilds the value as the nlohmann::json that rig is made of.
  if (j->contains("palette")) rig["palette"] = nlohmann::json::parse((*j)["palette"].dump());
  std::vector<WeaponArt> out;
  // The caller's list may already hold errors, so success is judged by growth from this count.
  const size_t before = errors.size();
  const Json& list = (*j)["weapons"];
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string ptr = "/weapons/" + std::to_string(i);
    WeaponArt w;
    JsonReader r(ptr);
    r.Required(list[i], "weaponID", w.weaponID);
    r.Required(list[i], "skin", w.skin);
    r.Required(list[i], "sprite", w.sprite);
    for (const auto& e : r.errors()) errors.push_back(file + ": " + e);
    // The entry at index 2 must have weaponID 2, so the returned list can be indexed by id.
    if (w.weaponID != static_cast<int>(i)) errors.push_back(file + ": " + ptr + "/weaponID: must equal its position");
    if (!list[i].contains("drawing")) {
      errors.push_back(file + ": " + ptr + "/drawing: missing");
      // Skips only this entry so that later ones are still checked; the error just added makes the
      // load fail at the end.
      continue;
    }
    // Filed under the sprite name, which is the key used to fetch the parsed drawing back below.
    rig["skins"]["default"]["sprite"][w.sprite] = nlohmann::json::parse(list[i]["drawing"].dump());
    out.push_back(std::move(w));
  }
  std::string error;
  auto data = ParseSkeletonData(rig, &error);
  if (!data) {
    errors.push_back(file + ": weapon drawings: " + error);
    return std::nullopt;
  }
  for (WeaponArt& w : out) {
    // Slot 0 is the only slot of the temporary rig. The attachment is copied because the parsed
    // data goes away on return.
    if (const Attachment* a = data->defaultSkin().Find(0, w.sprite)) w.drawing = *a;
    if (w.drawing.primitives.empty()) errors.push_back(file + ": " + w.sprite + ": empty drawing");
  }
  if (errors.size() != before) return std::nullopt;
  return out;
}

}  // namespace tb
