/*
 * Turns the JSON files of the assets folder into checked records. LoadAll walks the files,
 * ReadText fetches each one and a Parse function converts it. The Parse functions all go through
 * ParseChecked, which works in stages: size, syntax, members and kinds, then the content rules. A
 * stage that finds faults ends the work on that file, and the later stages gather several faults
 * before giving up. All faults end as lines in one shared errors vector, and a file with faults
 * yields no record. Skins and weapons have to be loaded before levels, because their counts bound
 * the ids a level may use.
 */
#include "game/content/ContentLoader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

namespace tb {

namespace {

// Takes 64 bits so that ints, cell counts and cast container sizes all print through one function.
std::string Num(int64_t v) { return std::to_string(v); }

struct LevelList {
  std::vector<std::string> levels;
  TB_JSON_FIELDS(levels)
};

struct CastleList {
  std::vector<std::string> castles;
  TB_JSON_FIELDS(castles)
};

// Faults found after reading, each at a JSON pointer.
class Problems {
 public:
  // The record itself has an empty pointer, which is shown as "/". Failing does not stop the check
  // that called it, so a check must itself skip any later step that relies on the value it has
  // just refused.
  void Fail(const std::string& pointer, std::string_view reason) {
    errors.push_back((pointer.empty() ? "/" : pointer) + ": " + std::string(reason));
  }
  bool ok() const { return errors.empty(); }
  std::vector<std::string> errors;
};

// Appends an array position to a pointer: "/allEnemies" and 7 give "/allEnemies/7".
std::string JsonPointerChild(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

// Declared ahead because RequireEach and RequireMembers call each other to descend through nested
// records.
template <class T>
void RequireMembers(JsonReader& r, const Json& j);

template <class T, size_t... I>
void RequireEach(JsonReader& r, const Json& j, std::index_sequence<I...>) {
  using Tie = decltype(std::declval<T&>().JsonTie());
  const auto& names = json_detail::FieldNames<T>();
  // The tag carries the member's type as an argument, so no member value has to be built just to
  // look at its type.
  auto one = [&](const std::string& name, auto tag) {
    using Member = typename decltype(tag)::type;
    // Enter and Leave bracket the lookup so that "missing" and any nested fault are reported under
    // this member's name. Leave has to run on both branches, or the members after it would get a
    // wrong pointer.
    r.Enter(name);
    auto it = j.find(name);
    if (it == j.end())
      r.Fail("missing");
    else
      RequireMembers<Member>(r, *it);
    r.Leave();
  };
  (one(names[I], std::type_identity<std::remove_cvref_t<std::tuple_element_t<I, Tie>>>{}), ...);
}

// Authored content names every member: a missing one is reported, not defaulted.
template <class T>
void RequireMembers(JsonReader& r, const Json& j) {
  // Records are searched member by member and vectors element by element; any other type has
  // nothing inside to require, so the recursion ends there. An empty array passes, as there is no
  // element whose members could be missing.
  if constexpr (JsonRecord<T>) {
    if (!j.is_object()) return;  // the read reports the kind
    using Tie = decltype(std::declval<T&>().JsonTie());
    RequireEach<T>(r, j, std::make_index_sequence<std::tuple_size_v<Tie>>{});
  } else if constexpr (json_detail::IsVector<T>::value) {
    // As with objects above, a value of the wrong kind is passed over here and left for the read.
    if (!j.is_array()) return;
    for (size_t i = 0; i < j.size(); ++i) {
      r.Enter(i);
      RequireMembers<typename T::value_type>(r, j[i]);
      r.Leave();
    }
  }
}

std::string TooLargeLimit() { return "1 MB, more than any content the game can show"; }

// Puts the file name before each "pointer: reason" line, giving for example "list.json: /levels:
// expected at least one level".
void Prefix(const std::string& file, const std::vector<std::string>& lines, std::vector<std::string>& errors) {
  for (const std::string& e : lines) errors.push_back(file + ": " + e);
}

// Reads text into T (every member required), then runs `check` over the record.
template <class T, class Check>
std::optional<T> ParseChecked(std::string_view text, const std::string& file, std::vector<std::string>& errors,
                              Check&& check) {
  // Tested here as well as in ReadText, because the Parse functions also take text that did not
  // come through ReadText. The test comes before parsing, so an oversized text costs no parsing
  // work.
  if (text.size() > kMaxContentBytes) {
    errors.push_back(file + ": /: the text is larger than " + TooLargeLimit());
    return std::nullopt;
  }
  // Declared outside the try block so that it outlives it. A syntax error returned by ParseJson
  // and an exception thrown by it both end up as an error here and share the report below.
  Expected<Json> j = Expected<Json>::Error("");
  try {
    j = ParseJson(text);
  } catch (const Json::exception& e) {  // out_of_range for numbers like 1e999 passes ParseJson
    j = Expected<Json>::Error(e.what());
  }
  if (!j) {
    errors.push_back(file + ": /: invalid JSON: " + j.error());
    return std::nullopt;
  }
  JsonReader reader;
  if (!j->is_object()) reader.Fail("expected an object");
  // Looks for missing members in the raw JSON, because once the record is filled an absent member
  // could not be told from one that holds its default value.
  RequireMembers<T>(reader, *j);
  T record{};
  // Reads only when no member is missing. A file with both a missing member and a member of the
  // wrong kind therefore reports the missing one first, and the other after that is mended.
  if (reader.ok()) reader.Read(*j, record);
  if (!reader.ok()) {
    Prefix(file, reader.errors(), errors);
    return std::nullopt;
  }
  Problems problems;
  // The check sees only records that were read completely, so it can look at values and need not
  // ask whether a member was there.
  check(record, problems);
  if (!problems.ok()) {
    Prefix(file, problems.errors, errors);
    return std::nullopt;
  }
  return record;
}

// Both ends are allowed. For enums the callers pass the last enumerator as the high end, so an
// enumerator added after it is refused until the call names the new last one.
void CheckRange(Problems& r, const std::string& ptr, int value, int low, int high, const char* what) {
  if (value < low || value > high)
    r.Fail(ptr,
           "unknown " + std::string(what) + " " + Num(value) + " (expected " + Num(low) + " to " + Num(high) + ")");
}

// An id that indexes a list of `count` things; a negative count is not checked.
void CheckIndex(Problems& r, const std::string& ptr, int id, int count, const char* what) {
  if (count < 0) return;
  // With a count of 3 the ids 0 to 2 pass; with a count of 0 every id is refused.
  if (id < 0 || id >= count) r.Fail(ptr, Num(id) + " is out of range (" + Num(count) + " " + what + ")");
}

// Checks one level against its own grid and against the list sizes in limits. Faults that do not
// depend on each other are all reported in one pass, while the cell checks wait for usable grid
// sizes.
void CheckLevel(const ChallengeLevelScriptable& l, const LevelLimits& limits, Problems& r) {
  CheckRange(r, "/challengeType", static_cast<int>(l.challengeType), 0,
             static_cast<int>(ChallengeType::KILL_GIANT_RAINBOW), "goal");
  bool sizesOk = true;
  if (l.xNumFloor <= 0) {
    r.Fail("/xNumFloor", "expected a positive number of columns, found " + Num(l.xNumFloor));
    sizesOk = false;
  }
  if (l.yNumFloor <= 0) {
    r.Fail("/yNumFloor", "expected a positive number of rows, found " + Num(l.yNumFloor));
    sizesOk = false;
  }
  // The screen shows at most this many cells across and up; a bigger grid is a slip or an attack.
  if (l.xNumFloor > kMaxGridColumns) {
    r.Fail("/xNumFloor", "too large: at most " + Num(kMaxGridColumns) + " columns, found " + Num(l.xNumFloor));
    sizesOk = false;
  }
  if (l.yNumFloor > kMaxGridRows) {
    r.Fail("/yNumFloor", "too large: at most " + Num(kMaxGridRows) + " rows, found " + Num(l.yNumFloor));
    sizesOk = false;
  }
  if (!(l.fallPower > 0) || !std::isfinite(l.fallPower)) r.Fail("/fallPower", "expected a positive speed factor");

  // Only these two goals have their boss id checked; under any other goal the value in bossData is
  // accepted as it stands.
  const bool bossGoal =
      l.challengeType == ChallengeType::KILL_GIANT_BOSS || l.challengeType == ChallengeType::KILL_GIANT_RAINBOW;
  if (bossGoal) CheckIndex(r, "/bossData/bossId", l.bossData.bossId, limits.bossCount, "boss templates");
  // What follows turns rows and columns into cell numbers, which means nothing with a zero,
  // negative or oversized grid. Stopping here also avoids a flood of follow-up faults from one
  // wrong size.
  if (!sizesOk) return;

  // One operand is widened before the multiplication, so the product is computed in 64 bits and
  // compares directly with the cast list size.
  const int64_t cells = static_cast<int64_t>(l.xNumFloor) * l.yNumFloor;
  // Too few entries is a fault, but extra ones are allowed: a 5 x 6 grid needs 30, and a list of
  // 32 passes.
  if (static_cast<int64_t>(l.allEnemies.size()) < cells) {
    r.Fail("/allEnemies", "expected at least " + Num(cells) + " entries (" + Num(l.xNumFloor) + " x " +
                              Num(l.yNumFloor) + " cells), found " + Num(static_cast<int64_t>(l.allEnemies.size())));
  }

  // Holds only blocked cells that lie inside the grid. The enemy loop below uses it to skip them,
  // and a cell listed twice counts once.
  std::set<int> blocked;
  for (size_t i = 0; i < l.blockedFloor.size(); ++i) {
    const int cell = l.blockedFloor[i];
    if (cell < 0 || cell >= cells)
      r.Fail(JsonPointerChild("/blockedFloor", i),
             "cell " + Num(cell) + " is outside the " + Num(cells) + " cells of the grid");
    else
      blocked.insert(cell);
  }

  // The start's x is the row and its y the column, the other way round from xNumFloor (columns)
  // and yNumFloor (rows). That is why x is compared with yNumFloor here and y with xNumFloor on
  // the next line.
  const bool rowOk = l.xPlayerStart >= 0 && l.xPlayerStart < l.yNumFloor;
  const bool columnOk = l.yPlayerStart >= 0 && l.yPlayerStart < l.xNumFloor;
  if (!rowOk)
    r.Fail("/xPlayerStart",
           "start row " + Num(l.xPlayerStart) + " is outside the " + Num(l.yNumFloor) + " rows of the grid");
  if (!columnOk)
    r.Fail("/yPlayerStart",
           "start column " + Num(l.yPlayerStart) + " is outside the " + Num(l.xNumFloor) + " columns of the grid");
  if (rowOk && columnOk) {
    // Cells are numbered row by row. With 5 columns, row 2 and column 3 give 2 * 5 + 3 = 13. Both
    // parts must be in range first, since column 7 of row 0 would also give 7, a real cell in row
    // 1.
    const int start = l.xPlayerStart * l.xNumFloor + l.yPlayerStart;
    for (size_t i = 0; i < l.blockedFloor.size(); ++i)
      if (l.blockedFloor[i] == start)
        r.Fail(JsonPointerChild("/blockedFloor", i), "the start cell " + Num(start) + " is blocked");
  }

  for (size_t k = 0; k < l.allEnemies.size(); ++k) {
    const ChallengeEnemyData& e = l.allEnemies[k];
    const std::string ptr = JsonPointerChild("/allEnemies", k);
    // Tested before the skip below, so a negative kind is refused even in an entry past the grid
    // or on a blocked cell. The id is then left alone, because the kind decides which list it
    // indexes.
    if (static_cast<int>(e.oppositeType) < 0) {
      r.Fail(ptr + "/oppositeType", "unknown kind " + Num(static_cast<int>(e.oppositeType)));
      continue;
    }
    // Cells past the grid and blocked cells are never built, so their ids do not matter.
    if (static_cast<int64_t>(k) >= cells || blocked.count(static_cast<int>(k))) continue;
    const std::string id = ptr + "/enemyId";
    // The same enemyId field indexes a different list for each kind, so each group of kinds is
    // held to the size of its own list.
    switch (e.oppositeType) {
      case OppositeType::STICK:
      case OppositeType::WEAPON:
      case OppositeType::WEAPON_AD:
        CheckIndex(r, id, e.enemyId, limits.weaponCount, "weapons");
        break;
      case OppositeType::MONSTER:
        CheckIndex(r, id, e.enemyId, limits.monsterCount, "monster templates");
        break;
      case OppositeType::STICK_SKIN:
        CheckIndex(r, id, e.enemyId, limits.bodySkinCount, "body skins");
        break;
      case OppositeType::ITEM:
        CheckIndex(r, id, e.enemyId, limits.itemCount, "item sprites");
        break;
      default:
        break;
    }
  }
}

// Ids must lie in 0 to count - 1 and not repeat, so a list that passes uses each of those ids
// exactly once, in any order. Three skins with ids 2, 0, 1 pass; with 0, 1, 1 the third is
// reported as used twice.
void CheckSkinList(const ListSkinData& list, SkinType expected, Problems& r) {
  // The expected type comes from the caller, so a body list stored under the head file's name is
  // caught here.
  if (list.type != expected)
    r.Fail("/type",
           "expected skin type " + Num(static_cast<int>(expected)) + ", found " + Num(static_cast<int>(list.type)));
  const int count = static_cast<int>(list.skinDatas.size());
  std::set<int> seen;
  for (size_t i = 0; i < list.skinDatas.size(); ++i) {
    const SkinData& s = list.skinDatas[i];
    const std::string ptr = JsonPointerChild("/skinDatas", i);
    if (s.id < 0 || s.id >= count)
      r.Fail(ptr + "/id", "id " + Num(s.id) + " is outside the " + Num(count) + " skins of the list");
    else if (!seen.insert(s.id).second)
      r.Fail(ptr + "/id", "id " + Num(s.id) + " is used twice");
    if (s.price < 0) r.Fail(ptr + "/price", "expected a price of 0 or more");
    CheckRange(r, ptr + "/method", static_cast<int>(s.method), 0, static_cast<int>(PaymentMethod::Spin),
               "payment method");
  }
}

// Stricter than the skin lists: a weapon's id must equal its position, so weapon 4 has to be the
// fifth entry. Inserting or removing an entry in the middle means renumbering those after it.
void CheckWeapons(const WeaponScriptable& w, Problems& r) {
  for (size_t i = 0; i < w.allWeapons.size(); ++i) {
    const WeaponData& d = w.allWeapons[i];
    const std::string ptr = JsonPointerChild("/allWeapons", i);
    if (d.weaponID != static_cast<int>(i))
      r.Fail(ptr + "/weaponID",
             "expected " + Num(static_cast<int64_t>(i)) + " (the entry's position), found " + Num(d.weaponID));
    CheckRange(r, ptr + "/weaponType", static_cast<int>(d.weaponType), 0, static_cast<int>(WeaponType::MACHINE_GUN),
               "weapon type");
  }
}

// Allows at most one row per level. Rows may come in any order and levels may be left out, as
// neither is checked. A negative level is reported once and never enters the set.
void CheckRewards(const ChallengeRewardScriptable& t, Problems& r) {
  std::set<int> seen;
  for (size_t i = 0; i < t.allCHallengeRewards.size(); ++i) {
    const ChallengeRewardData& d = t.allCHallengeRewards[i];
    const std::string ptr = JsonPointerChild("/allCHallengeRewards", i);
    if (d.challengeLevel < 0)
      r.Fail(ptr + "/challengeLevel", "expected a level of 0 or more");
    else if (!seen.insert(d.challengeLevel).second)
      r.Fail(ptr + "/challengeLevel", "level " + Num(d.challengeLevel) + " has two rows");
    CheckRange(r, ptr + "/coreMode", static_cast<int>(d.coreMode), 0, static_cast<int>(ChallengeCoreMode::BLOCK_MODE),
               "mode");
    if (d.diamondQuantity < 0) r.Fail(ptr + "/diamondQuantity", "expected 0 or more");
    if (d.coinQuantity < 0) r.Fail(ptr + "/coinQuantity", "expected 0 or more");
  }
}

void CheckPoint(Problems& r, const std::string& ptr, const CastlePoint& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) r.Fail(ptr, "expected finite coordinates");
}

// Checks the tower before the floor, since the floor's range is the number of floors in that very
// tower.
void CheckFloorRef(Problems& r, const std::string& ptr, const CastleFloorRef& ref, const CastleTemplate& c) {
  if (ref.tower < 0 || ref.tower >= static_cast<int>(c.castleTowers.size())) {
    r.Fail(ptr + "/tower", "tower " + Num(ref.tower) + " is out of range (" +
                               Num(static_cast<int64_t>(c.castleTowers.size())) + " towers)");
    // Without this return the next line would index castleTowers with a number just found to be
    // out of range.
    return;
  }
  const auto& floors = c.castleTowers[static_cast<size_t>(ref.tower)].castleFloors;
  if (ref.floor < 0 || ref.floor >= static_cast<int>(floors.size()))
    r.Fail(ptr + "/floor", "floor " + Num(ref.floor) + " is out of range (" + Num(static_cast<int64_t>(floors.size())) +
                               " floors in tower " + Num(ref.tower) + ")");
}

void CheckCastle(const CastleTemplate& c, Problems& r) {
  // Written as !(x > 0) rather than x <= 0 so that NaN fails too, as every ordered comparison with
  // NaN is false. Infinity passes the comparison and is caught by isfinite.
  if (!(c.floorSize.x > 0) || !(c.floorSize.y > 0) || !std::isfinite(c.floorSize.x) || !std::isfinite(c.floorSize.y))
    r.Fail("/floorSize", "expected a positive width and height");
  if (!(c.gridStep.x >= 0) || !(c.gridStep.y >= 0) || !std::isfinite(c.gridStep.x) || !std::isfinite(c.gridStep.y))
    r.Fail("/gridStep", "expected steps of 0 or more");
  if (c.castleTowers.empty()) r.Fail("/castleTowers", "expected at least one tower");
  for (size_t t = 0; t < c.castleTowers.size(); ++t) {
    const CastleTowerTemplate& tower = c.castleTowers[t];
    const std::string tp = JsonPointerChild("/castleTowers", t);
    CheckPoint(r, tp + "/castleRoof/position", tower.castleRoof.position);
    CheckPoint(r, tp + "/castleRoof/spawnCoinPosition", tower.castleRoof.spawnCoinPosition);
    if (tower.castleFloors.empty()) r.Fail(tp + "/castleFloors", "expected at least one floor");
    for (size_t f = 0; f < tower.castleFloors.size(); ++f) {
      const CastleFloorTemplate& floor = tower.castleFloors[f];
      const std::string fp = JsonPointerChild(tp + "/castleFloors", f);
      CheckPoint(r, fp + "/position", floor.position);
      if (floor.price < 0) r.Fail(fp + "/price", "expected a price of 0 or more, found " + Num(floor.price));
      if (floor.castlePlaces.size() != static_cast<size_t>(kPlacesPerFloor))
        r.Fail(fp + "/castlePlaces", "expected " + Num(kPlacesPerFloor) + " places, found " +
                                         Num(static_cast<int64_t>(floor.castlePlaces.size())));
      // Runs even when the number of places is wrong, so bad coordinates are reported together
      // with the wrong count.
      for (size_t k = 0; k < floor.castlePlaces.size(); ++k)
        CheckPoint(r, JsonPointerChild(fp + "/castlePlaces", k), floor.castlePlaces[k]);
    }
  }
  CheckFloorRef(r, "/firstFloor", c.firstFloor, c);
  CheckFloorRef(r, "/floorTutorial", c.floorTutorial, c);
  // The pairs hold pointers, so the two lists share one loop without being copied, and each name
  // doubles as the pointer in the report.
  for (const auto& [name, spots] : {std::pair{"/spawnBlackPositions", &c.spawnBlackPositions},
                                    std::pair{"/spawnGirlPositions", &c.spawnGirlPositions}}) {
    if (spots->size() < static_cast<size_t>(kSpawnSpots))
      r.Fail(name,
             "expected at least " + Num(kSpawnSpots) + " spots, found " + Num(static_cast<int64_t>(spots->size())));
    for (size_t i = 0; i < spots->size(); ++i) CheckPoint(r, JsonPointerChild(name, i), (*spots)[i]);
  }
  CheckPoint(r, "/currentCastleTitleTransform", c.currentCastleTitleTransform);
}

}  // namespace

std::optional<CastleTemplate> ContentLoader::ParseCastle(std::string_view text, const std::string& file,
                                                         std::vector<std::string>& errors) {
  return ParseChecked<CastleTemplate>(text, file, errors, CheckCastle);
}

// Only asks that names are present and not empty. Whether a named file exists shows when
// LoadCastles tries to read it.
std::optional<std::vector<std::string>> ContentLoader::ParseCastleList(std::string_view text, const std::string& file,
                                                                       std::vector<std::string>& errors) {
  auto list = ParseChecked<CastleList>(text, file, errors, [](const CastleList& l, Problems& r) {
    if (l.castles.empty()) r.Fail("/castles", "expected at least one castle");
    for (size_t i = 0; i < l.castles.size(); ++i)
      if (l.castles[i].empty()) r.Fail(JsonPointerChild("/castles", i), "expected a file name");
  });
  if (!list) return std::nullopt;
  return std::move(list->castles);
}

std::optional<ChallengeLevelScriptable> ContentLoader::ParseLevel(std::string_view text, const std::string& file,
                                                                  const LevelLimits& limits,
                                                                  std::vector<std::string>& errors) {
  // The lambda carries limits into the check, as ParseChecked passes only the record and the
  // problem list. Limits are used as given, so a negative count leaves that kind of id unchecked
  // when this is called directly.
  return ParseChecked<ChallengeLevelScriptable>(
      text, file, errors, [&](const ChallengeLevelScriptable& l, Problems& r) { CheckLevel(l, limits, r); });
}

std::optional<ListSkinData> ContentLoader::ParseSkinList(std::string_view text, const std::string& file,
                                                         SkinType expected, std::vector<std::string>& errors) {
  return ParseChecked<ListSkinData>(text, file, errors,
                                    [&](const ListSkinData& l, Problems& r) { CheckSkinList(l, expected, r); });
}

std::optional<WeaponScriptable> ContentLoader::ParseWeapons(std::string_view text, const std::string& file,
                                                            std::vector<std::string>& errors) {
  return ParseChecked<WeaponScriptable>(text, file, errors, CheckWeapons);
}

std::optional<ChallengeRewardScriptable> ContentLoader::ParseRewards(std::string_view text, const std::string& file,
                                                                     std::vector<std::string>& errors) {
  return ParseChecked<ChallengeRewardScriptable>(text, file, errors, CheckRewards);
}

std::optional<std::vector<std::string>> ContentLoader::ParseLevelList(std::string_view text, const std::string& file,
                                                                      std::vector<std::string>& errors) {
  auto list = ParseChecked<LevelList>(text, file, errors, [](const LevelList& l, Problems& r) {
    if (l.levels.empty()) r.Fail("/levels", "expected at least one level");
    for (size_t i = 0; i < l.levels.size(); ++i)
      if (l.levels[i].empty()) r.Fail(JsonPointerChild("/levels", i), "expected a file name");
  });
  if (!list) return std::nullopt;
  return std::move(list->levels);
}

// Returns the bytes unchanged, or nothing plus one error line. An empty file is not an error here;
// it yields an empty text, which the parser then refuses.
std::optional<std::string> ContentLoader::ReadText(const std::string& path, std::vector<std::string>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(path + ": /: cannot open the file");
    return std::nullopt;
  }
  // Read one byte past the limit: enough to refuse a huge file without holding all of it.
  std::string text(kMaxContentBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Tests bad() and not the stream as a whole, because a file shorter than the buffer sets the end
  // and fail flags on every normal read.
  if (in.bad()) {
    errors.push_back(path + ": /: cannot read the file");
    return std::nullopt;
  }
  // Cuts the buffer to the bytes that really arrived. A file of exactly kMaxContentBytes passes;
  // one byte more fills the buffer and fails the next test.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxContentBytes) {
    errors.push_back(path + ": /: the file is larger than " + TooLargeLimit());
    return std::nullopt;
  }
  return text;
}

namespace {

// Tidies the path by its text alone, without touching the disk: "a/../b" and "x.json" give
// "b/x.json". Error lines therefore show one clean form with forward slashes.
std::string Join(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).lexically_normal().generic_string();
}

// The mode is the folder's name under levels. Levels are appended in the order of list.json, which
// decides their position in out. Without a usable list nothing is loaded.
void LoadLevels(const std::string& assetsDir, const char* mode, const LevelLimits& limits,
                std::vector<ChallengeLevelScriptable>& out, std::vector<std::string>& errors) {
  const std::string dir = Join(assetsDir, std::string("levels/") + mode);
  const std::string listFile = Join(dir, "list.json");
  auto text = ContentLoader::ReadText(listFile, errors);
  if (!text) return;
  auto names = ContentLoader::ParseLevelList(*text, listFile, errors);
  if (!names) return;
  for (const std::string& name : *names) {
    const std::string file = Join(dir, name);
    auto levelText = ContentLoader::ReadText(file, errors);
    // Goes on to the next name, so one run reports the faults of all listed levels. A skipped
    // level leaves no gap in out, so positions match the list only if no level failed.
    if (!levelText) continue;
    if (auto level = ContentLoader::ParseLevel(*levelText, file, limits, errors)) out.push_back(std::move(*level));
  }
}

void LoadSkins(const std::string& assetsDir, const char* name, SkinType type, ListSkinData& out,
               std::vector<std::string>& errors) {
  const std::string file = Join(assetsDir, std::string("skins/") + name + ".json");
  auto text = ContentLoader::ReadText(file, errors);
  if (!text) return;
  // On a fault out keeps what it held before, which for LoadAll is an empty starting list.
  if (auto list = ContentLoader::ParseSkinList(*text, file, type, errors)) out = std::move(*list);
}

// Works like LoadLevels: list order is kept, and a failing castle is reported and left out while
// the others are still read.
void LoadCastles(const std::string& assetsDir, std::vector<CastleTemplate>& out, std::vector<std::string>& errors) {
  const std::string dir = Join(assetsDir, "castles");
  const std::string listFile = Join(dir, "list.json");
  auto text = ContentLoader::ReadText(listFile, errors);
  if (!text) return;
  auto names = ContentLoader::ParseCastleList(*text, listFile, errors);
  if (!names) return;
  for (const std::string& name : *names) {
    const std::string file = Join(dir, name);
    auto castleText = ContentLoader::ReadText(file, errors);
    if (!castleText) continue;
    if (auto castle = ContentLoader::ParseCastle(*castleText, file, errors)) out.push_back(std::move(*castle));
  }
}

}  // namespace

// Carries on after faults so that a single run covers every group of files. The limits are taken
// by value, because the open counts are filled in below for this load only.
ContentResult ContentLoader::LoadAll(const std::string& assetsDir, LevelLimits limits) {
  ContentResult result;
  GameContent& c = result.content;
  std::vector<std::string>& errors = result.errors;

  LoadSkins(assetsDir, "head", SkinType::Head, c.headData, errors);
  LoadSkins(assetsDir, "body", SkinType::Body, c.bodyData, errors);
  LoadSkins(assetsDir, "set", SkinType::Set, c.setData, errors);
  LoadSkins(assetsDir, "weapon", SkinType::Weapon, c.weaponData, errors);

  const std::string weaponsFile = Join(assetsDir, "weapons/weapons.json");
  if (auto text = ReadText(weaponsFile, errors))
    if (auto w = ParseWeapons(*text, weaponsFile, errors)) c.weapons = std::move(*w);
  // Every weapon needs one skin entry, so the two files must agree in length. If just one of them
  // failed to load, its count is 0 and this line appears beside that file's own fault.
  if (c.weaponData.skinDatas.size() != c.weapons.allWeapons.size())
    errors.push_back(Join(assetsDir, "skins/weapon.json") + ": /skinDatas: " +
                     Num(static_cast<int64_t>(c.weaponData.skinDatas.size())) + " weapon skins for " +
                     Num(static_cast<int64_t>(c.weapons.allWeapons.size())) + " weapons in " + weaponsFile);

  // A negative count means "take it from the loaded content", so this has to stand after the skins
  // and weapons and before the levels. If the weapons failed to load, the count becomes 0 and each
  // checked weapon id in a level is reported too.
  if (limits.weaponCount < 0) limits.weaponCount = static_cast<int>(c.weapons.allWeapons.size());
  if (limits.bodySkinCount < 0) limits.bodySkinCount = static_cast<int>(c.bodyData.skinDatas.size());

  LoadLevels(assetsDir, "main", limits, c.mainLevels, errors);
  LoadLevels(assetsDir, "challenge", limits, c.challengeLevels, errors);

  // The reward table shares the folder of the challenge levels but is read by its own fixed name,
  // not through their list.json.
  const std::string rewardsFile = Join(assetsDir, "levels/challenge/rewards.json");
  if (auto text = ReadText(rewardsFile, errors))
    if (auto t = ParseRewards(*text, rewardsFile, errors)) c.challengeRewards = std::move(*t);
  LoadCastles(assetsDir, c.castles, errors);
  return result;
}

}  // namespace tb
