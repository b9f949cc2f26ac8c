/*
 * Pins the stored form of the player record and the small helpers for days and shuffling. A record
 * is turned into JSON or text and read back, and the tests compare member order, initial values,
 * exact round trips and the error text for bad input. Reading returns either a record or an error
 * that names the place of the fault. Some tests set the global clock, because a new record takes
 * today's day number from it, and give it back to the system when done.
 */
#include "game/foundation/Data.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/core/Clock.h"

namespace tb {
namespace {

// The origin is the base of every stored timestamp, so moving it would shift the times in existing
// records. It is 19346 whole days, or 1671494400 s. The two names are keys in the settings store,
// and changing one would lose the player's switch.
TEST(GameConstTest, OriginalTimeIsTheTwentiethOfDecember2022) {
  EXPECT_EQ(GameConst::ORIGINAL_TIME, Clock::FromCivil({2022, 12, 20, 0, 0, 0}));
  EXPECT_STREQ(GameConst::SOUND_THEME, "SoundTheme");
  EXPECT_STREQ(GameConst::SOUND_EFFECT, "SoundEffect");
}

// A member that is added, dropped or moved breaks this test. Json keeps insertion order here, so
// the key list mirrors the order of writing.
TEST(DataJsonTest, MembersFollowDeclarationOrder) {
  const Json j = DataToJson(Data{});
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  ASSERT_EQ(keys.size(), 61u);
  const std::vector<std::string> first = {"isNew", "isWin", "isOpenShop", "coin", "diamond", "diamonLevelClaimed"};
  const std::vector<std::string> last = {"challengeOfferShowChallenge", "currentShowChallenge", "countGetHitVibrate",
                                         "isSpecialDie", "specialAttackId"};
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6), first);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 5, keys.end()), last);
  // Positions in the middle catch a move that leaves both ends and the count unchanged.
  EXPECT_EQ(keys[16], "listCastleState");
  EXPECT_EQ(keys[38], "levelTargetType");
  EXPECT_EQ(keys[55], "lastScene");
}

TEST(DataJsonTest, InitialValuesAndStoredForms) {
  // The clock is set before Data{} is built, because its day fields are filled from the current
  // date. For 2024-03-05 that is day 19787.
  Clock::Set(Clock::FromCivil({2024, 3, 5, 10, 0, 0}));
  Clock::UseGameTime(true);
  const Json j = DataToJson(Data{});
  Clock::ResetToSystem();
  const int today = static_cast<int>(Clock::FromCivil({2024, 3, 5, 0, 0, 0}) / 86400);
  EXPECT_EQ(j["isNew"], true);
  EXPECT_EQ(j["isTutorial"], true);
  EXPECT_EQ(j["isVibra"], true);
  EXPECT_EQ(j["daysPlayed"], 1);
  EXPECT_EQ(j["timeInstall"], today);
  EXPECT_EQ(j["timeLastOpen"], today);
  EXPECT_EQ(j["lastScene"], 1);  // Home, as its number
  EXPECT_EQ(j["rewardAdsButtonName"], "");
  EXPECT_TRUE(j["listHeadUnlocked"].is_array());
  EXPECT_TRUE(j["listCastleState"].is_array());
}

// A record whose values differ from the defaults where it matters: both ends of the int range,
// negative numbers, enums and a nested tree.
Data FilledRecord() {
  Data d;
  d.isNew = false;
  d.coin = -7;
  d.diamond = 2147483647;
  d.diamonLevelClaimed = {0, 3, 9};
  d.listHeadUnlocked = {true, false, true};
  d.listWeaponUnlocked = {true};
  d.spinResetTimestamp = -86401;
  // The smallest int, written as a subtraction because 2147483648 alone does not fit an int
  // literal.
  d.giftCoinTimestamp = -2147483647 - 1;
  d.levelTargetType = TargetType::SEDUCE_TREASURES;
  d.challengeLevelTargetType = ChallengeType::KILL_GIANT_RAINBOW;
  // Holds quotes that must be escaped and a two-byte UTF-8 character that must survive unchanged.
  d.rewardAdsButtonName = "shop_body \"quoted\" \xC3\xA9";
  d.lastScene = SceneId::EndLevelChallenge;
  d.challengeOfferShowChallenge = {5};
  d.specialAttackId = 3;
  PlaceState filled{12, true};
  FloorState floor{500, 120, true, {filled, PlaceState{}}};
  // Includes empty branches: a default floor, a tower without floors and a castle without towers.
  // Each has to come back as empty rather than vanish.
  d.listCastleState = {CastleState{{TowerState{{floor, FloorState{}}}, TowerState{}}}, CastleState{}};
  return d;
}

TEST(DataJsonTest, RoundTripIsExact) {
  const Data d = FilledRecord();
  const std::string text = DataToText(d);
  Expected<Data> back = DataFromText(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, d);
  // Writing the result again must give the same text, so loading and saving an untouched record
  // changes nothing.
  EXPECT_EQ(DataToText(*back), text);
}

TEST(DataJsonTest, CastleTreeKeepsFieldOrder) {
  const Json j = DataToJson(FilledRecord());
  const Json& floor = j["listCastleState"][0]["towerStates"][0]["floorStates"][0];
  std::vector<std::string> keys;
  for (auto it = floor.begin(); it != floor.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"price", "coinAdded", "isUnlocked", "placeStates"}));
  EXPECT_EQ(floor["placeStates"][0].dump(), R"({"spawnedCoinCount":12,"isFilled":true})");
}

// An absent member keeps the value Data{} gives it, so an older record still loads when members
// are added. An unknown member causes no error.
TEST(DataJsonTest, MissingMembersKeepInitialValuesAndUnknownOnesAreIgnored) {
  Expected<Data> r = DataFromText(R"({"isNew":false,"coin":40,"someFutureField":[1,2]})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->isNew);
  EXPECT_EQ(r->coin, 40);
  EXPECT_EQ(r->daysPlayed, 1);
  EXPECT_TRUE(r->isSoundTheme);
  EXPECT_EQ(r->lastScene, SceneId::Home);
}

// Nothing is converted: 1.5 is not cut to 1, and 1 is not taken as true. 2147483648 is one past
// the largest int and is refused instead of wrapping. The pointer includes array indices, so the
// second entry of a list is reported as /1.
TEST(DataJsonTest, WrongTypesFailWithThePointer) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"coin":"12"})", "/coin: expected an integer"},
      {R"({"coin":1.5})", "/coin: expected an integer"},
      {R"({"coin":2147483648})", "/coin: integer out of range"},
      {R"({"isWin":1})", "/isWin: expected true or false"},
      {R"({"listBodyUnlocked":[true,0]})", "/listBodyUnlocked/1: expected true or false"},
      {R"({"diamonLevelClaimed":{}})", "/diamonLevelClaimed: expected an array"},
      {R"({"rewardAdsButtonName":null})", "/rewardAdsButtonName: expected a string"},
      {R"({"lastScene":true})", "/lastScene: expected an integer"},
      {R"({"listCastleState":[{"towerStates":[{"floorStates":[{"placeStates":[{"isFilled":"yes"}]}]}]}]})",
       "/listCastleState/0/towerStates/0/floorStates/0/placeStates/0/isFilled: expected true or false"},
      {R"([1,2])", "/: expected an object"},
  };
  for (const Case& c : cases) {
    Expected<Data> r = DataFromText(c.text);
    EXPECT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

TEST(DataJsonTest, UnparsableTextFails) {
  // Covers empty text, an object cut short, a missing value, plain words, and a valid object
  // followed by a stray character.
  for (const char* text : {"", "{", "{\"coin\":}", "not json", "{\"coin\":1}x"}) {
    Expected<Data> r = DataFromText(text);
    EXPECT_FALSE(r) << text;
    EXPECT_NE(r.error().find("parse error"), std::string::npos) << r.error();
  }
}

TEST(DataJsonTest, NumberTooLargeForTheParserFails) {
  // This is well-formed JSON, but 1e999 is far beyond the largest double, about 1.8e308, so it
  // fails with a message of its own.
  Expected<Data> r = DataFromText(R"({"coin":1e999})");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error().find("number overflow"), std::string::npos) << r.error();
}

TEST(GameHelperTest, DayNumberChangesAtLocalMidnight) {
  Clock::UseGameTime(true);
  // The last second of June is day 19904; one second later it is 19905.
  Clock::Set(Clock::FromCivil({2024, 6, 30, 23, 59, 59}));
  const int before = GameHelper::GetDayNow();
  EXPECT_EQ(GameHelper::CurrentTimeInSecond(), Clock::FromCivil({2024, 6, 30, 23, 59, 59}));
  Clock::Set(Clock::FromCivil({2024, 7, 1, 0, 0, 0}));
  EXPECT_EQ(GameHelper::GetDayNow(), before + 1);
  EXPECT_EQ(GameHelper::GetDayNow(), Clock::FromCivil({2024, 7, 1, 0, 0, 0}) / 86400);
  Clock::ResetToSystem();
}

// The same seed is replayed by hand, so the order and range of the draws are fixed, not just the
// outcome.
TEST(GameHelperTest, ShuffleIsFisherYatesFromTheEnd) {
  std::vector<int> v(10);
  std::iota(v.begin(), v.end(), 0);
  Random random(42);
  Random replay(42);
  GameHelper::ShuffleWith(v, random);
  std::vector<int> expected(10);
  std::iota(expected.begin(), expected.end(), 0);
  for (int n = 10; n > 1;) {
    // The upper bound is exclusive. For n = 10, k is 0 to 9 and is swapped with index 9, so an
    // element may stay in place. Ten elements take nine draws.
    const int k = replay.Range(0, n);
    --n;
    std::swap(expected[n], expected[k]);
  }
  EXPECT_EQ(v, expected);
  // Sorting gives back 0 to 9, which proves that nothing was lost or duplicated.
  std::vector<int> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(GameHelperTest, ShortListsDrawNoNumber) {
  Random random(7);
  Random untouched(7);
  std::vector<int> empty;
  int one[1] = {5};
  GameHelper::ShuffleWith(empty, random);
  GameHelper::ShuffleWith(one, random);
  EXPECT_EQ(one[0], 5);
  // Both generators must still be in step. A needless draw for a list of zero or one would shift
  // every later result of a seeded run.
  EXPECT_EQ(random.Range(0, 1000000), untouched.Range(0, 1000000));
  std::vector<std::string> words = {"a", "b", "c"};
  Common::Shuffle(words);  // the shared list shuffle works on any indexable list
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace tb
