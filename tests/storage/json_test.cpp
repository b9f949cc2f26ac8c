/*
 * Tests turning structs into JSON text and back. TB_JSON_FIELDS lists a struct's members;
 * ToJsonText writes them in that order and FromJsonText reads them over a starting value, giving
 * either the struct or an error text. Errors take the form of a JSON pointer, a colon and a
 * reason, one per line. The later tests look up single values in a parsed document and feed in
 * text or numbers that JSON cannot carry.
 */
#include "engine/storage/Json.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

// Stored as its number, so Third is written as 2. Reordering the names would change the meaning of
// saved text.
enum class Kind { First, Second, Third };

struct Place {
  int id = 0;
  bool isUnlocked = false;
  TB_JSON_FIELDS(id, isUnlocked)
};

// Members deliberately not in alphabetical order: the output must keep this order.
struct Record {
  bool isNew = true;
  int coin = 0;
  std::vector<bool> listHeadUnlocked;
  std::vector<Place> places;
  Kind kind = Kind::First;
  std::string name;
  float speed = 1.5f;
  int64_t stamp = 0;
  std::map<std::string, int> scores;
  TB_JSON_FIELDS(isNew, coin, listHeadUnlocked, places, kind, name, speed, stamp, scores)
};

TEST(Json, RecordWritesMembersInDeclarationOrderAndReadsBack) {
  // Each member gets a value other than its default, so one that is not written or not read back
  // shows up in the comparison.
  Record r;
  r.isNew = false;
  r.coin = 250;
  r.listHeadUnlocked = {true, false, true};
  r.places = {{3, true}, {4, false}};
  r.kind = Kind::Third;
  r.name = "Tom \"the\" hero";
  // Must be written as 0.1. Widening the float to double first would print 0.10000000149011612.
  r.speed = 0.1f;
  r.stamp = -86400LL * 400;
  // The map sorts its keys, so "a/x" is written before "b" whatever the order here.
  r.scores = {{"b", 2}, {"a/x", 1}};
  const std::string text = ToJsonText(r);
  EXPECT_EQ(text, R"({"isNew":false,"coin":250,"listHeadUnlocked":[true,false,true],)"
                  R"("places":[{"id":3,"isUnlocked":true},{"id":4,"isUnlocked":false}],"kind":2,)"
                  R"("name":"Tom \"the\" hero","speed":0.1,"stamp":-34560000,"scores":{"a/x":1,"b":2}})");

  auto back = FromJsonText<Record>(text);
  ASSERT_TRUE(back) << back.error();
  // Writing the result again compares all listed members at once, without an equality operator on
  // Record.
  EXPECT_EQ(ToJsonText(*back), text);
  EXPECT_EQ(back->speed, 0.1f);
  EXPECT_EQ(back->kind, Kind::Third);
}

TEST(Json, MissingMembersKeepStartValuesUnknownOnesAreIgnored) {
  Record start;
  start.coin = 7;
  start.listHeadUnlocked = {true};
  // Parsing starts from a copy of `start`, so members absent from the text keep its values: coin
  // stays 7, not the struct's default 0.
  auto r = FromJsonText<Record>(R"({"name":"x","somethingNew":[1,2]})", start);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "x");
  EXPECT_EQ(r->coin, 7);
  EXPECT_EQ(r->listHeadUnlocked, std::vector<bool>{true});
  EXPECT_TRUE(r->isNew);
}

struct BadCase {
  const char* text;
  const char* error;
};

class JsonErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonErrors, NamePointerAndReason) {
  auto r = FromJsonText<Record>(GetParam().text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), GetParam().error);
}

// Numbers are never rounded or wrapped: 2.5 is refused for an int, 3000000000 is above the int
// limit of 2147483647, and 18446744073709551615 is above that of int64_t. In a pointer "/" becomes
// ~1 and "~" becomes ~0, so key a/b~c reads a~1b~0c. The case with two bad members shows that
// reading goes on after the first error and joins the messages with a newline.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonErrors,
    ::testing::Values(BadCase{R"({"coin":"5"})", "/coin: expected an integer"},
                      BadCase{R"({"coin":2.5})", "/coin: expected an integer"},
                      BadCase{R"({"coin":3000000000})", "/coin: integer out of range"},
                      BadCase{R"({"stamp":18446744073709551615})", "/stamp: integer out of range"},
                      BadCase{R"({"isNew":1})", "/isNew: expected true or false"},
                      BadCase{R"({"listHeadUnlocked":[true,0]})", "/listHeadUnlocked/1: expected true or false"},
                      BadCase{R"({"places":[{"id":1},{"id":true}]})", "/places/1/id: expected an integer"},
                      BadCase{R"({"places":{}})", "/places: expected an array"},
                      BadCase{R"({"scores":{"a/b~c":"x"}})", "/scores/a~1b~0c: expected an integer"},
                      BadCase{R"({"kind":"Third"})", "/kind: expected an integer"},
                      BadCase{R"({"speed":"fast"})", "/speed: expected a number"},
                      BadCase{R"({"name":null})", "/name: expected a string"},
                      BadCase{R"([1])", "/: expected an object"},
                      BadCase{R"({"coin":"1","places":[5]})",
                              "/coin: expected an integer\n/places/0: expected an object"},
                      BadCase{R"({"coin":})",
                              "parse error at line 1, column 9: syntax error while parsing value - unexpected '}'; "
                              "expected '[', '{', or a literal"}));

TEST(Json, RequiredAndPointerLookups) {
  auto doc = ParseJson(R"({"status":"success","regionName":"California","lat":37.5,"list":[1,2]})");
  ASSERT_TRUE(doc);
  JsonReader reader;
  std::string region, city;
  EXPECT_TRUE(reader.Required(*doc, "regionName", region));
  // A missing member returns false and leaves its message in the reader, so several lookups can be
  // made before the errors are read.
  EXPECT_FALSE(reader.Required(*doc, "city", city));
  EXPECT_EQ(region, "California");
  EXPECT_EQ(reader.Message(), "/city: missing");

  EXPECT_EQ(*JsonAt<int>(*doc, "/list/1"), 2);
  EXPECT_EQ(JsonAt<int>(*doc, "/lat").error(), "/lat: expected an integer");
  EXPECT_EQ(JsonAt<int>(*doc, "/list/5").error(), "/list/5: missing");
  // Without a leading slash the text is not a pointer at all, which is reported differently from a
  // path that leads nowhere.
  EXPECT_EQ(JsonAt<int>(*doc, "list").error(), "list: bad pointer");
}

TEST(Json, DumpNeverThrowsOnInvalidUtf8) {
  Record r;
  // The byte 0xFF cannot occur in UTF-8, and the JSON library's dump throws on it by default, so
  // the writer has to handle it. The space after it ends the hex escape; a "b" there would be read
  // as another digit.
  r.name = "bad \xff byte";
  std::string text;
  ASSERT_NO_THROW(text = ToJsonText(r));
  EXPECT_TRUE(ParseJson(text));
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {
TEST(Json, NumbersBeyondDoubleAreAnErrorNotACrash) {
  // The largest double is about 1.8e308, so 1e999 has no value to hold. It must come back as an
  // error result, not as an exception.
  const auto r = ParseJson(R"({"coin": 1e999})");
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error().empty());
}
}  // namespace
}  // namespace tb
