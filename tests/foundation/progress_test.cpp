// Progress the load must not lose or wedge: counters out of range, a record without its
// new-player marker, a clock that jumps about, values of the wrong kind.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "game/foundation/DataManager.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

// One entry is the least a catalogue may hold, as the load refuses an empty one.
ListSkinData OneSkin(SkinType type) { return {type, {SkinData{0, "s", 0, PaymentMethod::Coin, {}, "n"}}}; }

class ProgressLoad : public ::testing::Test {
 protected:
  void SetUp() override { Clock::UseGameTime(true); }
  void TearDown() override { Clock::ResetToSystem(); }

  // The time text must parse, since the result is dereferenced unchecked.
  std::unique_ptr<DataManager> Launch(const std::string& when) {
    Clock::Set(static_cast<double>(*Clock::Parse(when)));
    auto m = std::make_unique<DataManager>(store);
    m->headData = OneSkin(SkinType::Head);
    m->bodyData = OneSkin(SkinType::Body);
    m->setData = OneSkin(SkinType::Set);
    m->weaponData = OneSkin(SkinType::Weapon);
    // Limits realLevel to 0 through 63, so it has to be set before LoadData.
    m->mainLevelCount = 64;
    m->LoadData();
    return m;
  }
  Json Stored() const { return Json::parse(store.GetString(DataManager::DATA_SAVED)); }

  testing::MapStore store;
};

// An out-of-range counter is pulled to the nearest bound, the correction is saved, and the text as
// it was goes under the backup key.
TEST_F(ProgressLoad, CountersAreClampedLoggedOnceAndTheOriginalIsKept) {
  struct Case {
    const char* field;
    int64_t stored;
    int loaded;
  };
  const Case cases[] = {
      {"level", INT_MAX, 1'000'000},  // the next win must not wrap
      {"level", -3, 0},
      {"realLevel", -1, 0},
      {"realLevel", 500, 63},  // past the 64 definitions: the next level would not exist
      {"coin", -20, 0},
      {"diamond", INT_MAX, 1'000'000'000},
      {"daysPlayed", 0, 1},
      {"totalSession", INT_MIN, 1},  // clamped to 0, then this launch counts
      {"challengeLevel", INT_MAX, 1'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
    // Also removes the backup of the previous case, which a new one would not overwrite.
    store.values.clear();
    // Day 20000 is 2024-10-04, three days after the launch clock. The launch therefore adds no
    // day, and daysPlayed stays at the 1 it was clamped to.
    const std::string original = R"({"isNew":false,"timeInstall":20000,"timeLastOpen":20000,")" + std::string(c.field) +
                                 "\":" + std::to_string(c.stored) + "}";
    store.SetString(DataManager::DATA_SAVED, original);
    testing::LogCapture log;
    auto m = Launch("2024-10-01 12:00:00");
    ASSERT_TRUE(m->isLoaded);
    EXPECT_EQ(Stored()[c.field], c.loaded);
    EXPECT_EQ(store.GetString(DataManager::DATA_BACKUP), original);
    const std::string line = std::string(c.field) + " " + std::to_string(c.stored) + " is outside";
    const std::string text = log.text();
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    // Searching on from the first hit proves that the correction was logged only once.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
  }
  // The next win from the clamped level still counts up.
  store.values.clear();
  store.SetString(DataManager::DATA_SAVED, R"({"isNew":false,"level":2147483647})");
  auto m = Launch("2024-10-01 12:00:00");
  m->dataSaved->level += 1;
  m->SaveProgress();
  // The save does not apply the limit of the load, so one past a million is stored as it is.
  EXPECT_EQ(Stored()["level"], 1'000'001);
}

TEST_F(ProgressLoad, ARecordInRangeKeepsNoBackup) {
  store.SetString(DataManager::DATA_SAVED, R"({"isNew":false,"level":12,"realLevel":5,"coin":40})");
  testing::LogCapture log;
  auto m = Launch("2024-10-01 12:00:00");
  EXPECT_EQ(Stored()["level"], 12);
  EXPECT_FALSE(store.HasKey(DataManager::DATA_BACKUP));
  // An empty log also means no complaint about the clock: the record has no day fields, so they
  // start out as today.
  EXPECT_EQ(log.text(), "");
}

// An absent isNew keeps its initial true, so the record counts as that of a new player and is
// reset, whatever progress it holds. The old text is first put aside under the backup key.
TEST_F(ProgressLoad, ARecordWithoutItsMarkerIsReplacedButKept) {
  const std::string played = R"({"level":30,"coin":999,"diamond":50})";
  store.SetString(DataManager::DATA_SAVED, played);
  testing::LogCapture log;
  auto m = Launch("2024-10-01 12:00:00");
  EXPECT_EQ(Stored()["level"], 0);  // the reset itself stays
  EXPECT_EQ(store.GetString(DataManager::DATA_BACKUP), played);
  EXPECT_NE(log.text().find("no \"isNew\": false"), std::string::npos) << log.text();

  // A second replaced record never overwrites the first backup.
  const std::string other = R"({"level":4})";
  store.SetString(DataManager::DATA_SAVED, other);
  Launch("2024-10-02 12:00:00");
  EXPECT_EQ(store.GetString(DataManager::DATA_BACKUP), played);
  // With the first backup key taken, the next text goes under the same key with a 2 appended.
  EXPECT_EQ(store.GetString(std::string(DataManager::DATA_BACKUP) + "2"), other);
}

// In these runs a day counts only when its distance from the install exceeds the largest one
// reached so far, which totalDays holds. On 2025-03-05 that distance is 4, more than 1, so
// daysPlayed becomes 3 and totalDays 4.
TEST_F(ProgressLoad, AClockGoingBackOrToAndFroCountsNoFalseDays) {
  struct Step {
    const char* now;
    int daysPlayed;
    int totalDays;
    // Compared with the previous launch, not the install: 2020-01-02 is years before the install
    // but a day after the last start, so nothing is logged.
    bool wentBack;
  };
  const std::vector<std::vector<Step>> runs = {
      // Set back years before the install, then on a day.
      {{"2026-06-03 10:00:00", 1, 0, false},
       {"2020-01-01 10:00:00", 1, 0, true},
       {"2020-01-02 10:00:00", 1, 0, false},
       {"2026-06-04 10:00:00", 2, 1, false}},
      // Flipping between two dates counts the second one once.
      {{"2025-03-01 09:00:00", 1, 0, false},
       {"2025-03-02 09:00:00", 2, 1, false},
       {"2025-03-01 09:00:00", 2, 1, true},
       {"2025-03-02 09:00:00", 2, 1, false},
       {"2025-03-01 09:00:00", 2, 1, true},
       {"2025-03-02 09:00:00", 2, 1, false},
       {"2025-03-05 09:00:00", 3, 4, false}},
  };
  for (const auto& run : runs) {
    // Cleared per run and not per step, because the steps of a run share one record.
    store.values.clear();
    for (const Step& s : run) {
      SCOPED_TRACE(s.now);
      testing::LogCapture log;
      auto m = Launch(s.now);
      EXPECT_EQ(m->dataSaved->daysPlayed, s.daysPlayed);
      EXPECT_EQ(m->dataSaved->totalDays, s.totalDays);
      EXPECT_GE(m->dataSaved->totalDays, 0);
      EXPECT_EQ(log.text().find("the clock went back") != std::string::npos, s.wentBack) << log.text();
    }
  }
}

TEST_F(ProgressLoad, StoredValuesOfTheWrongShapeFailTheLoadAndStayAsTheyWere) {
  struct Case {
    const char* name;
    // Holds the stored value with its type, so a case can put a number where text belongs.
    SettingsStore::Value stored;
    const char* error;
  };
  const Case cases[] = {
      {"a number", int64_t{42}, "Load Data Error:not a JSON object"},
      {"text after a NUL byte", std::string("{\"isNew\":false}\0{\"level\":9}", 27), "a NUL byte at offset 15"},
      {"a JSON number", std::string("7"), "Load Data Error:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.values.clear();
    store.values[DataManager::DATA_SAVED] = c.stored;
    testing::LogCapture log;
    auto m = Launch("2024-10-01 12:00:00");
    EXPECT_FALSE(m->isLoaded);
    EXPECT_NE(log.text().find(c.error), std::string::npos) << log.text();
    // That message would mean the value had been read as empty text, hiding what is really stored.
    EXPECT_EQ(log.text().find("unexpected end of input"), std::string::npos) << log.text();
    EXPECT_EQ(store.values[DataManager::DATA_SAVED], c.stored);
    EXPECT_EQ(store.saves, 0);
  }
}

// SaveProgress writes the shop flag as false but leaves it set in memory, so the next screen can
// still act on it. A restart does not reopen the shop.
TEST_F(ProgressLoad, AnOutcomeSaveKeepsTheShopRequestForTheNextScreen) {
  auto m = Launch("2024-10-01 12:00:00");
  m->dataSaved->isOpenShop = true;
  m->dataSaved->level = 7;
  EXPECT_TRUE(m->RecordChanged());
  m->SaveProgress();
  EXPECT_TRUE(m->dataSaved->isOpenShop);
  EXPECT_EQ(Stored()["isOpenShop"], false);
  EXPECT_EQ(Stored()["level"], 7);
  EXPECT_FALSE(m->RecordChanged());  // the shop request alone is not a change worth a save
}

}  // namespace
}  // namespace tb
