/*
 * Checks the content loader on two kinds of input: small texts made here, mostly with deliberate
 * faults, and the assets in the source tree. The level tests start from one valid grid, change a
 * member or two in a fresh copy, and send it through LevelErrors to compare the reported messages
 * word for word. Others cover the catalogues, colours, missing files and oversized input. The
 * shipped content is loaded once for its whole suite, and those tests only read the shared result,
 * so they do not depend on each other's order.
 */
#include "game/content/Assets.h"
#include "game/content/ContentLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace tb {
namespace {

// A valid 3 x 2 level; each case below breaks one thing.
const char* kLevel = R"({
  "challengeType": 0, "isCapping": false, "xNumFloor": 3, "yNumFloor": 2,
  "xPlayerStart": 0, "yPlayerStart": 0, "playerStrength": 5,
  "allEnemies": [
    {"oppositeType": 8, "enemyId": 0, "strength": 0}, {"oppositeType": 0, "enemyId": 1, "strength": 3},
    {"oppositeType": 1, "enemyId": 2, "strength": 7}, {"oppositeType": 2, "enemyId": 0, "strength": 2},
    {"oppositeType": 12, "enemyId": 7, "strength": 0}, {"oppositeType": 7, "enemyId": 0, "strength": 2}],
  "blockedFloor": [], "bossData": {"bossId": 0, "bossStrength": 10}, "fallPower": 1.0})";

// The valid level reaches the edge of two of these limits: its monster id 2 is the last of 3, and
// its body skin id 7 the last of 8. Lowering either count makes the level invalid and upsets
// nearly every level test.
const LevelLimits kLimits{/*monsterCount=*/3, /*bossCount=*/2, /*weaponCount=*/12, /*bodySkinCount=*/8,
                          /*itemCount=*/3};

// Serialises the edited level and parses it as text, so a case goes through the same entry point
// as a file. The path is fixed because the expected messages begin with it.
std::vector<std::string> LevelErrors(const Json& level) {
  std::vector<std::string> errors;
  auto parsed = ContentLoader::ParseLevel(level.dump(), "assets/levels/main/level_003.json", kLimits, errors);
  // Ties the two results together for each caller: a level is returned exactly when no error was
  // added. A fault that is reported while a level still comes back fails here, whatever the
  // calling test looks at.
  EXPECT_EQ(parsed.has_value(), errors.empty());
  return errors;
}

TEST(ContentLoaderTest, ValidLevelReadsEveryField) {
  std::vector<std::string> errors;
  auto l = ContentLoader::ParseLevel(kLevel, "l.json", kLimits, errors);
  ASSERT_TRUE(l) << errors.front();
  EXPECT_EQ(l->xNumFloor, 3);
  EXPECT_EQ(l->yNumFloor, 2);
  ASSERT_EQ(l->allEnemies.size(), 6u);
  EXPECT_EQ(l->allEnemies[2], (ChallengeEnemyData{OppositeType::MONSTER, 2, 7}));
  EXPECT_EQ(l->bossData.bossStrength, 10);
  EXPECT_FLOAT_EQ(l->fallPower, 1.0f);
  // Written back with the members in field order, it reads the same.
  const Json j = ToJson(*l);
  // Detects sorted output: in alphabetical order "allEnemies" would come first, so "challengeType"
  // in front shows that the field order was kept.
  EXPECT_EQ(j.begin().key(), "challengeType");
  auto again = ContentLoader::ParseLevel(j.dump(), "l.json", kLimits, errors);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *l);
}

TEST(ContentLoaderTest, MalformedLevelsNameFileAndPointer) {
  struct Case {
    const char* pointer;  // member to replace ("" = none)
    Json value;           // replacement; a discarded value removes the member
    const char* error;
  };
  const std::string f = "assets/levels/main/level_003.json: ";
  // Every row starts from the valid 3 x 2 grid with the start in cell 0. The entry's kind decides
  // which limit applies to enemyId: 12 is too high for a weapon because 12 weapons end at id 11,
  // while a body skin fails at 8. Removing entry 5 leaves five entries for six cells.
  const Case cases[] = {
      {"/allEnemies/4/oppositeType", "12", "/allEnemies/4/oppositeType: expected an integer"},
      {"/allEnemies/3/oppositeType", -1, "/allEnemies/3/oppositeType: unknown kind -1"},
      {"/allEnemies/5", Json(Json::value_t::discarded),
       "/allEnemies: expected at least 6 entries (3 x 2 cells), found 5"},
      {"/xPlayerStart", 2, "/xPlayerStart: start row 2 is outside the 2 rows of the grid"},
      {"/yPlayerStart", -1, "/yPlayerStart: start column -1 is outside the 3 columns of the grid"},
      {"/blockedFloor", Json::array({1, 6}), "/blockedFloor/1: cell 6 is outside the 6 cells of the grid"},
      {"/blockedFloor", Json::array({0}), "/blockedFloor/0: the start cell 0 is blocked"},
      {"/xNumFloor", -3, "/xNumFloor: expected a positive number of columns, found -3"},
      {"/yNumFloor", 0, "/yNumFloor: expected a positive number of rows, found 0"},
      {"/allEnemies/2/enemyId", 3, "/allEnemies/2/enemyId: 3 is out of range (3 monster templates)"},
      {"/allEnemies/1/enemyId", 12, "/allEnemies/1/enemyId: 12 is out of range (12 weapons)"},
      {"/allEnemies/4/enemyId", 8, "/allEnemies/4/enemyId: 8 is out of range (8 body skins)"},
      {"/allEnemies/5/enemyId", -1, "/allEnemies/5/enemyId: -1 is out of range (3 item sprites)"},
      {"/challengeType", 6, "/challengeType: unknown goal 6 (expected 0 to 5)"},
      {"/isCapping", 1, "/isCapping: expected true or false"},
      {"/fallPower", Json(Json::value_t::discarded), "/fallPower: missing"},
      {"/fallPower", "fast", "/fallPower: expected a number"},
      {"/fallPower", 0, "/fallPower: expected a positive speed factor"},
      {"/bossData", 4, "/bossData: expected an object"},
      {"/allEnemies/0/strength", 2.5, "/allEnemies/0/strength: expected an integer"},
  };
  for (const Case& c : cases) {
    // Parsed anew for each row, so one row's fault cannot leak into the next.
    Json level = Json::parse(kLevel);
    const Json::json_pointer ptr(c.pointer);
    if (c.value.is_discarded()) {
      const Json::json_pointer parent = ptr.parent_pointer();
      // The last pointer token is text. An array needs it as a number, an object as a key:
      // "/allEnemies/5" erases index 5, "/fallPower" erases that member.
      if (level[parent].is_array())
        level[parent].erase(std::stoul(ptr.back()));
      else
        level[parent].erase(ptr.back());
    } else {
      level[ptr] = c.value;
    }
    const std::vector<std::string> errors = LevelErrors(level);
    // Has to be fatal, since front() on an empty vector is undefined. Only the first message is
    // compared, so a row may cause further errors as long as the expected one comes first.
    ASSERT_FALSE(errors.empty()) << c.pointer;
    EXPECT_EQ(errors.front(), f + c.error) << c.pointer;
  }
}

// With two boss templates the valid ids are 0 and 1, so id 2 is out of range. Goal 0 accepts it,
// while goals 1 and 5 must each report it exactly once.
TEST(ContentLoaderTest, BossIdIsCheckedOnlyForBossGoals) {
  Json level = Json::parse(kLevel);
  level["bossData"]["bossId"] = 2;
  EXPECT_TRUE(LevelErrors(level).empty());
  for (int goal : {1, 5}) {
    level["challengeType"] = goal;
    const auto errors = LevelErrors(level);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "assets/levels/main/level_003.json: /bossData/bossId: 2 is out of range (2 boss templates)");
  }
}

TEST(ContentLoaderTest, EmptyKindsAndUnbuiltCellsAreAccepted) {
  // Kinds such as 99 pass here although -1 is rejected in the malformed cases: large unknown
  // values are accepted, negative ones are not.
  for (int startKind : {8, 9, 13, 99}) {
    Json level = Json::parse(kLevel);
    level["allEnemies"][0]["oppositeType"] = startKind;
    EXPECT_TRUE(LevelErrors(level).empty()) << startKind;
  }
  // Combines three things the loader must tolerate. Cell 2 holds a monster id far above the limit
  // but is blocked, the added entry has index 6 in a grid whose last cell is 5, and the extra
  // member has no matching field.
  Json level = Json::parse(kLevel);
  level["blockedFloor"] = Json::array({2});
  level["allEnemies"][2]["enemyId"] = 50;  // a blocked cell is never built
  level["allEnemies"].push_back({{"oppositeType", 1}, {"enemyId", 99}, {"strength", 1}});  // past the grid
  level["unknownNote"] = "ignored";
  EXPECT_TRUE(LevelErrors(level).empty());
}

TEST(ContentLoaderTest, InvalidJsonAndSeveralFaultsAreAllReported) {
  std::vector<std::string> errors;
  EXPECT_FALSE(ContentLoader::ParseLevel("{\"xNumFloor\": 3,", "bad.json", kLimits, errors));
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 tests for a prefix. The rest of the message is the parser's own wording,
  // which the test leaves open.
  EXPECT_EQ(errors[0].rfind("bad.json: /: invalid JSON: ", 0), 0u) << errors[0];

  errors.clear();
  // 1e999 is well-formed JSON but too large for a double, so it checks that a numeric overflow is
  // reported as an error like a syntax fault, rather than escaping as an exception.
  EXPECT_FALSE(ContentLoader::ParseLevel(R"({"fallPower": 1e999})", "big.json", kLimits, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("big.json: /: invalid JSON: ", 0), 0u) << errors[0];

  errors.clear();
  Json level = Json::parse(kLevel);
  // Two independent faults: row 5 of a two-row grid and a negative cell. Both must be reported
  // from one parse, so validation may not stop at the first.
  level["xPlayerStart"] = 5;
  level["blockedFloor"] = Json::array({-1});
  EXPECT_FALSE(ContentLoader::ParseLevel(level.dump(), "two.json", kLimits, errors));
  EXPECT_EQ(errors.size(), 2u);
}

TEST(ContentLoaderTest, CatalogueFaults) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Ids must be unique and lie within the list's length, so a list with one skin can only hold id
  // 0. For a duplicate, the pointer names the second entry, not the first.
  const Case skins[] = {
      {R"({"type":0,"skinDatas":[]})", "s.json: /type: expected skin type 1, found 0"},
      {R"({"type":1,"skinDatas":[{"id":0,"sprite":"a","price":0,"method":0,"color":"#FFFFFF","name":"A"},
                                 {"id":0,"sprite":"b","price":5,"method":1,"color":"#FF0000","name":"B"}]})",
       "s.json: /skinDatas/1/id: id 0 is used twice"},
      {R"({"type":1,"skinDatas":[{"id":1,"sprite":"a","price":0,"method":0,"color":"#FFFFFF","name":"A"}]})",
       "s.json: /skinDatas/0/id: id 1 is outside the 1 skins of the list"},
      {R"({"type":1,"skinDatas":[{"id":0,"sprite":"a","price":0,"method":4,"color":"#FFFFFF","name":"A"}]})",
       "s.json: /skinDatas/0/method: unknown payment method 4 (expected 0 to 3)"},
      {R"({"type":1,"skinDatas":[{"id":0,"sprite":"a","price":0,"method":0,"color":"red","name":"A"}]})",
       "s.json: /skinDatas/0/color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\""},
  };
  for (const Case& c : skins) {
    std::vector<std::string> errors;
    EXPECT_FALSE(ContentLoader::ParseSkinList(c.text, "s.json", SkinType::Body, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], c.error);
  }
  std::vector<std::string> errors;
  // Weapons are stricter than skins: the id must equal the entry's position. Entry 1 breaks both
  // this and the type range, and the whole vector is compared, so the order and number of messages
  // count too.
  EXPECT_FALSE(ContentLoader::ParseWeapons(
      R"({"allWeapons":[{"weaponID":0,"weaponType":0,"weaponSprite":"w"},{"weaponID":3,"weaponType":9,"weaponSprite":"w"}]})",
      "w.json", errors));
  EXPECT_EQ(errors,
            (std::vector<std::string>{"w.json: /allWeapons/1/weaponID: expected 1 (the entry's position), found 3",
                                      "w.json: /allWeapons/1/weaponType: unknown weapon type 9 (expected 0 to 8)"}));
  errors.clear();
  EXPECT_FALSE(ContentLoader::ParseRewards(
      R"({"allCHallengeRewards":[{"challengeLevel":0,"coreMode":2,"diamondQuantity":1,"coinQuantity":-5}]})", "r.json",
      errors));
  EXPECT_EQ(errors,
            (std::vector<std::string>{"r.json: /allCHallengeRewards/0/coreMode: unknown mode 2 (expected 0 to 1)",
                                      "r.json: /allCHallengeRewards/0/coinQuantity: expected 0 or more"}));
}

TEST(ContentLoaderTest, ColourRoundTrip) {
  // The short form must come back without an alpha pair and the long one with its 40 intact, so
  // the writer has to choose the length from the colour itself.
  for (const char* hex : {"#FF8000", "#10203040"}) {
    Expected<Color> c = FromJson<Color>(Json(hex));
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(ToJson(*c), hex);
  }
  // G is not a hexadecimal digit, so the right length alone is not enough. The pointer is the root
  // because the value is converted directly, outside any document.
  EXPECT_EQ(FromJson<Color>(Json("#12345G")).error(), "/: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
}

TEST(ContentLoaderTest, MissingFilesAreReportedByPath) {
  const auto dir = std::filesystem::temp_directory_path() / "tb_content_missing";
  // The directory name is fixed, so leftovers of an interrupted run are cleared first. remove_all
  // does not fail when nothing is there.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "levels/main");
  // The temporary stream closes at the end of this statement, which puts the text on disk before
  // LoadAll reads it.
  std::ofstream(dir / "levels/main/list.json") << R"({"levels": ["nowhere.json"]})";
  ContentResult r = ContentLoader::LoadAll(dir.string(), {});
  EXPECT_FALSE(r.ok());
  const std::string level = (dir / "levels/main/nowhere.json").generic_string() + ": /: cannot open the file";
  // Searches the whole list rather than its front: the directory holds nothing but the level list,
  // so errors about other files may stand before this one.
  EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), level), r.errors.end());
  std::filesystem::remove_all(dir);
}

// A level bigger than the screen can show, or a file bigger than any content, is refused before
// anything is built from it.
TEST(ContentLoaderTest, OversizedLevelsAreRefusedWithTheirPointer) {
  // Fills the grid with exactly one entry per cell, 26 for 13 x 2, so that the dimensions are the
  // only fault and no missing-entry error can take the first place.
  auto sized = [](int columns, int rows) {
    Json l = Json::parse(kLevel);
    l["xNumFloor"] = columns;
    l["yNumFloor"] = rows;
    l["allEnemies"] = Json::array();
    for (int i = 0; i < columns * rows; ++i)
      l["allEnemies"].push_back({{"oppositeType", 8}, {"enemyId", 0}, {"strength", 0}});
    return l;
  };
  struct Case {
    int columns, rows;
    const char* error;  // "" = accepted
  };
  // The limit is inclusive: 12 passes and 13 fails on either axis. At 100 x 100 both axes are too
  // large, and the column error must come first.
  const Case cases[] = {
      {12, 12, ""},
      {13, 2, "/xNumFloor: too large: at most 12 columns, found 13"},
      {3, 13, "/yNumFloor: too large: at most 12 rows, found 13"},
      {100, 100, "/xNumFloor: too large: at most 12 columns, found 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const std::vector<std::string> errors = LevelErrors(sized(c.columns, c.rows));
    if (*c.error == '\0') {
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front(), std::string("assets/levels/main/level_003.json: ") + c.error);
    }
  }

  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("tb_content_big_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct FileCase {
    const char* name;
    std::string text;
    const char* error;
  };
  std::string padded = kLevel;
  // The spaces go in just after the opening brace, where JSON allows any amount of white space.
  // The text thus exceeds the limit by the length of the level and stays valid, leaving size as
  // the only reason to refuse it.
  padded.insert(1, kMaxContentBytes, ' ');  // valid JSON, but more than a level ever needs
  std::string nul = kLevel;
  // The length is given because a plain C string would end at the leading NUL and append nothing.
  // A complete level stands before that byte, so a parser that stopped there would wrongly accept
  // the file.
  nul += std::string("\0{\"more\": 1}", 13);
  const FileCase files[] = {
      {"huge.json", padded, ": /: the file is larger than 1 MB"},
      {"nul.json", nul, ": /: invalid JSON: a NUL byte at offset"},
  };
  for (const FileCase& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = (dir / f.name).string();
    // Binary mode writes the bytes unchanged, and the string's own length is used, so the NUL
    // reaches the file.
    std::ofstream(path, std::ios::binary) << f.text;
    std::vector<std::string> errors;
    std::optional<ChallengeLevelScriptable> level;
    // Either step may refuse the file. When reading fails, parsing is skipped and the level stays
    // empty, so the checks below hold for both.
    if (auto text = ContentLoader::ReadText(path, errors))
      level = ContentLoader::ParseLevel(*text, path, kLimits, errors);
    EXPECT_FALSE(level);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().rfind(path + f.error, 0), 0u) << errors.front();
  }
  std::filesystem::remove_all(dir);
}

// The shipped content: it loads cleanly and covers what the game needs.
class ShippedContentTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the assets are parsed a single time. A load
  // failure is not checked here but shows in LoadsWithoutErrors.
  static void SetUpTestSuite() {
    result_ = ContentLoader::LoadAll(std::string(TB_SOURCE_DIR) + "/assets", kGameLevelLimits);
  }
  static inline ContentResult result_;
  const GameContent& c() const { return result_.content; }
};

TEST_F(ShippedContentTest, LoadsWithoutErrors) {
  // One non-fatal failure per message, so a single run lists every fault in the assets.
  for (const std::string& e : result_.errors) ADD_FAILURE() << e;
  EXPECT_GE(c().mainLevels.size(), 6u);
  EXPECT_GE(c().challengeLevels.size(), 3u);
}

TEST_F(ShippedContentTest, CataloguesHaveTheStarterItems) {
  EXPECT_GE(c().headData.skinDatas.size(), 8u);
  EXPECT_GE(c().bodyData.skinDatas.size(), 8u);
  EXPECT_GE(c().setData.skinDatas.size(), 4u);
  EXPECT_EQ(c().weapons.allWeapons.size(), 12u);
  EXPECT_EQ(c().weaponData.skinDatas.size(), 12u);
  std::set<int> types;
  for (const WeaponData& w : c().weapons.allWeapons) types.insert(static_cast<int>(w.weaponType));
  // The loader accepts weapon types 0 to 8, so nine distinct values mean that each type has at
  // least one weapon.
  EXPECT_EQ(types.size(), 9u);
  // Here the position must equal the id, which the skin loader alone does not demand: it asks only
  // for unique ids within range.
  for (size_t i = 0; i < c().weaponData.skinDatas.size(); ++i) EXPECT_EQ(c().weaponData.skinDatas[i].id, int(i));

  std::set<int> bodyIds, methods;
  for (const SkinData& s : c().bodyData.skinDatas) {
    bodyIds.insert(s.id);
    methods.insert(static_cast<int>(s.method));
  }
  for (int id = 3; id <= 7; ++id) EXPECT_TRUE(bodyIds.count(id)) << id;
  EXPECT_EQ(methods, (std::set<int>{0, 1, 2, 3}));
  for (const ListSkinData* list : {&c().headData, &c().bodyData, &c().setData, &c().weaponData}) {
    EXPECT_EQ(list->skinDatas.front().id, 0);
    EXPECT_EQ(list->skinDatas.front().price, 0);  // the always-owned first item
    for (const SkinData& s : list->skinDatas) {
      EXPECT_FALSE(s.name.empty());
      EXPECT_FALSE(s.sprite.empty());
    }
  }
}

TEST_F(ShippedContentTest, LevelsCoverEveryGoalAndKind) {
  std::set<int> goals, kinds;
  std::vector<const ChallengeLevelScriptable*> all;
  for (const auto& l : c().mainLevels) all.push_back(&l);
  for (const auto& l : c().challengeLevels) all.push_back(&l);
  for (const ChallengeLevelScriptable* l : all) {
    // The shipped grids keep to 2 to 4 columns and 2 to 5 rows, well inside the 12 x 12 the loader
    // accepts.
    goals.insert(static_cast<int>(l->challengeType));
    EXPECT_GE(l->xNumFloor, 2);
    EXPECT_LE(l->xNumFloor, 4);
    EXPECT_GE(l->yNumFloor, 2);
    EXPECT_LE(l->yNumFloor, 5);
    // Counts every entry of the list, including any in blocked cells, so a kind found only there
    // still passes the coverage check below.
    for (const ChallengeEnemyData& e : l->allEnemies) kinds.insert(static_cast<int>(e.oppositeType));
    // The start cell holds no occupant that the builder would have to remove.
    const ChallengeEnemyData& start = l->allEnemies[l->xPlayerStart * l->xNumFloor + l->yPlayerStart];
    // The start's x is its row and y its column, hence the index x * columns + y: row 1, column 2
    // of a grid with 3 columns is entry 5.
    EXPECT_FALSE(PlacesOccupant(start.oppositeType));
  }
  EXPECT_EQ(goals, (std::set<int>{0, 1, 2, 3, 4, 5}));
  for (int k = 0; k <= 12; ++k) EXPECT_TRUE(kinds.count(k)) << "kind " << k;
}

TEST_F(ShippedContentTest, EveryChallengeLevelHasARewardRow) {
  std::set<int> rows;
  // Rows are matched by the level's zero-based index. The set ignores their order and any repeats,
  // and rows beyond the last level do no harm here.
  for (const ChallengeRewardData& r : c().challengeRewards.allCHallengeRewards) rows.insert(r.challengeLevel);
  for (int i = 0; i < static_cast<int>(c().challengeLevels.size()); ++i) EXPECT_TRUE(rows.count(i)) << i;
}

}  // namespace
}  // namespace tb
