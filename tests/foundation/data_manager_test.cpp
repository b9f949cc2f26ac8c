/*
 * Checks how the player record is loaded, counted and saved by starting the game repeatedly over
 * one in-memory store. Each start builds a new manager, so whatever one start passes to the next
 * must travel through the JSON text under the saved-data key. The tests set the game clock before
 * each load, because day and session counts and the stored timestamps depend on it. The failure
 * cases check that a record which cannot be read stays in the store exactly as it was, even when
 * the run goes on to change currency and save.
 */
#include "game/foundation/DataManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/Clock.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

// Entries get the ids 0 to count - 1. A count of 0 would give the empty list that the load
// refuses.
ListSkinData Catalogue(SkinType type, int count) {
  ListSkinData list{type, {}};
  for (int i = 0; i < count; ++i) list.skinDatas.push_back(SkinData{i, "s", 0, PaymentMethod::Coin, {}, "n"});
  return list;
}

// The store outlives every manager the fixture launches, which is what lets one test play several
// starts. The clock is a global, so it is switched to game time for each test and handed back to
// the system afterwards.
class DataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::UseGameTime(true); }
  void TearDown() override { Clock::ResetToSystem(); }

  static double At(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return static_cast<double>(Clock::FromCivil({year, month, day, hour, minute, second}));
  }
  // Whole days since the epoch, by integer division: any time on 2024-03-05 gives 19787.
  static int DayOf(double t) { return static_cast<int>(static_cast<int64_t>(t) / 86400); }

  /// One start of the game: a new manager over the same store, loaded at the given time.
  std::unique_ptr<DataManager> Launch(double when, int heads = 3, int bodies = 8) {
    // The clock and the four catalogues have to be in place before LoadData, which stamps times
    // and sizes the unlock lists from them.
    Clock::Set(when);
    auto m = std::make_unique<DataManager>(store);
    m->headData = Catalogue(SkinType::Head, heads);
    m->bodyData = Catalogue(SkinType::Body, bodies);
    m->setData = Catalogue(SkinType::Set, 2);
    m->weaponData = Catalogue(SkinType::Weapon, 5);
    m->LoadData();
    return m;
  }

  // Reads the text in the store rather than the manager's memory, so a change that was never saved
  // does not show up here.
  Json Stored() const { return Json::parse(store.GetString(DataManager::DATA_SAVED)); }

  testing::MapStore store;
};

TEST_F(DataManagerTest, FirstLaunchWritesAFreshRecord) {
  // The extra 0.75 s shows the difference between the two forms: memory keeps the fraction, the
  // stored integer drops it.
  const double launch = At(2024, 3, 5, 10, 30, 15) + 0.75;
  auto m = Launch(launch);
  ASSERT_TRUE(m->isLoaded);
  EXPECT_EQ(store.saves, 1);
  const Json j = Stored();
  EXPECT_EQ(j["isNew"], false);
  EXPECT_EQ(j["daysPlayed"], 1);
  EXPECT_EQ(j["totalSession"], 0);
  EXPECT_EQ(j["timeInstall"], DayOf(launch));
  EXPECT_EQ(j["timeLastOpen"], DayOf(launch));
  EXPECT_EQ(j["lastScene"], 1);
  EXPECT_EQ(j["listHeadUnlocked"], Json::parse("[true,false,false]"));
  EXPECT_EQ(j["listBodyUnlocked"], Json::parse("[true,false,false,false,false,false,false,false]"));
  EXPECT_EQ(j["listSetUnlocked"], Json::parse("[true,false]"));
  EXPECT_EQ(j["listWeaponUnlocked"], Json::parse("[true,false,false,false,false]"));
  // Timestamps are stored as whole seconds since ORIGINAL_TIME, which keeps them small enough for
  // an int. This launch is 441 days and 37815 s after it, so 38140215 is stored, and the weekly
  // stamp is 604800 more.
  const int launchStored = static_cast<int>(static_cast<int64_t>(launch) - GameConst::ORIGINAL_TIME);
  EXPECT_EQ(j["giftCoinTimestamp"], launchStored);
  EXPECT_EQ(j["spinResetTimestamp"], launchStored);
  EXPECT_EQ(j["nextWeekTimestamp"], launchStored + 7 * 86400);
  EXPECT_DOUBLE_EQ(m->giftCoinTimestamp, launch);
  EXPECT_EQ(m->dataBackup, m->dataSaved);
}

TEST_F(DataManagerTest, LaterLaunchesCountSessionsAndDays) {
  const double install = At(2024, 3, 5, 9);
  // The returned manager is destroyed at once; only the stored record reaches the next launch.
  Launch(install);

  // The first launch left totalSession at 0, so this one makes it 1. The day counters wait for a
  // new date.
  auto sameDay = Launch(At(2024, 3, 5, 22));
  EXPECT_EQ(sameDay->dataSaved->totalSession, 1);
  EXPECT_EQ(sameDay->dataSaved->daysPlayed, 1);
  EXPECT_EQ(sameDay->dataSaved->totalDays, 0);

  // Just over two hours after the previous launch, yet a new day: day numbers are compared, not
  // elapsed time.
  auto nextDay = Launch(At(2024, 3, 6, 0, 0, 1));
  EXPECT_EQ(nextDay->dataSaved->totalSession, 2);
  EXPECT_EQ(nextDay->dataSaved->daysPlayed, 2);
  EXPECT_EQ(nextDay->dataSaved->totalDays, 1);
  EXPECT_EQ(nextDay->dataSaved->timeInstall, DayOf(install));

  // Four days pass between these launches but daysPlayed grows by one, as it counts days with a
  // launch. totalDays is the distance from the install: 10 - 5 = 5.
  auto later = Launch(At(2024, 3, 10));
  EXPECT_EQ(later->dataSaved->daysPlayed, 3);
  EXPECT_EQ(later->dataSaved->totalDays, 5);
  EXPECT_EQ(Stored()["totalSession"], 3);
}

TEST_F(DataManagerTest, ClockSetBackADayMovesLastOpenBack) {
  Launch(At(2024, 3, 5));
  Launch(At(2024, 3, 6));
  // timeLastOpen follows the clock back to the 5th, while both day counters keep what the 6th had
  // earned.
  auto back = Launch(At(2024, 3, 5, 18));
  EXPECT_EQ(back->dataSaved->daysPlayed, 2);
  EXPECT_EQ(back->dataSaved->timeLastOpen, DayOf(At(2024, 3, 5)));
  EXPECT_EQ(back->dataSaved->totalDays, 1);
}

TEST_F(DataManagerTest, DateTimesBeforeTheOriginAreStoredNegativeAndRestored) {
  auto m = Launch(At(2024, 3, 5));
  const double early = At(2021, 7, 14, 8, 15, 42);
  m->spinResetTimestamp = early;
  m->nextAllowCappingTimestamp = early + 0.9;  // the fraction goes toward zero, here up to the later second
  m->closeCastleTimestamp = At(2022, 12, 19, 23, 59, 59);
  m->SaveData();
  const Json j = Stored();
  EXPECT_EQ(j["spinResetTimestamp"], static_cast<int64_t>(early) - GameConst::ORIGINAL_TIME);
  EXPECT_LT(j["spinResetTimestamp"].get<int>(), 0);
  // One second before the origin, hence exactly -1.
  EXPECT_EQ(j["closeCastleTimestamp"], -1);
  // Truncation happens after the origin is subtracted. With a difference of -10, for example, -10
  // + 0.9 = -9.1 is cut to -9, one second later than the whole part.
  EXPECT_EQ(j["nextAllowCappingTime"], static_cast<int64_t>(early) - GameConst::ORIGINAL_TIME + 1);

  auto again = Launch(At(2024, 3, 6));
  EXPECT_DOUBLE_EQ(again->spinResetTimestamp, early);
  EXPECT_DOUBLE_EQ(again->closeCastleTimestamp, At(2022, 12, 19, 23, 59, 59));
  // Still one week after the first launch at noon on the 5th; the second launch does not move it.
  EXPECT_DOUBLE_EQ(again->nextWeekTimestamp, At(2024, 3, 12));
}

TEST_F(DataManagerTest, GrownCataloguesAppendLockedEntries) {
  auto m = Launch(At(2024, 3, 5));
  m->dataSaved->listHeadUnlocked[2] = true;
  // Three entries, so that the list is longer than the two bodies offered at the next launch.
  m->dataSaved->listBodyUnlocked = {true, true, false};
  m->SaveData();
  // Five heads against three stored entries: two locked ones are added at the end, and the
  // unlocked entry at index 2 keeps its place.
  auto grown = Launch(At(2024, 3, 6), /*heads=*/5, /*bodies=*/2);
  EXPECT_EQ(grown->dataSaved->listHeadUnlocked, (std::vector<bool>{true, false, true, false, false}));
  // A list longer than its catalogue stays as it is.
  EXPECT_EQ(grown->dataSaved->listBodyUnlocked, (std::vector<bool>{true, true, false}));
}

TEST_F(DataManagerTest, EntryZeroIsAlwaysOwned) {
  // The marker isNew false is needed here, since a record without it would be replaced by a fresh
  // one.
  store.SetString(DataManager::DATA_SAVED, R"({"isNew":false,"listSetUnlocked":[false,true]})");
  auto m = Launch(At(2024, 3, 5));
  ASSERT_TRUE(m->isLoaded);
  EXPECT_EQ(m->dataSaved->listSetUnlocked, (std::vector<bool>{true, true}));
}

// Only a coin gain through ChangeCurrency is doubled while the gift period runs. Spending,
// diamonds and the fixed variant use the amount as given.
TEST_F(DataManagerTest, CurrencyChangesAndGiftCoinDoubling) {
  auto m = Launch(At(2024, 3, 5));
  m->giftCoinTimestamp = Clock::NowSeconds() + 600;  // gift period running
  struct Step {
    Currency currency;
    int amount;
    bool fixed;
    int coin, diamond;
  };
  // The totals accumulate from row to row: 0 + 2 * 100 = 200, then 200 - 20 = 180, and the fixed
  // 200 gives 380 rather than 580.
  const Step steps[] = {
      {Currency::Coin, 100, false, 200, 0},  {Currency::Coin, -20, false, 180, 0},
      {Currency::Diamond, 5, false, 180, 5}, {Currency::Coin, 200, true, 380, 5},
      {Currency::Diamond, -3, true, 380, 2},
  };
  for (const Step& s : steps) {
    const int savesBefore = store.saves;
    if (s.fixed)
      m->ChangeCurrencyFixed(s.currency, s.amount);
    else
      m->ChangeCurrency(s.currency, s.amount);
    EXPECT_EQ(m->dataSaved->coin, s.coin) << s.amount;
    EXPECT_EQ(m->dataSaved->diamond, s.diamond) << s.amount;
    // Each change commits exactly once, so no earned or spent amount waits for a later save.
    EXPECT_EQ(store.saves, savesBefore + 1);
    EXPECT_EQ(Stored()["coin"], s.coin);
  }

  m->giftCoinTimestamp = Clock::NowSeconds();  // ends exactly now: not doubled
  m->ChangeCurrency(Currency::Coin, 10);
  EXPECT_EQ(m->dataSaved->coin, 390);

  // A zero amount ends before the save, in both variants.
  const int savesBefore = store.saves;
  m->ChangeCurrency(Currency::Coin, 0);
  m->ChangeCurrencyFixed(Currency::Diamond, 0);
  EXPECT_EQ(store.saves, savesBefore);
}

// A currency other than coin or diamond changes neither balance, but the call still goes through
// to the save.
TEST_F(DataManagerTest, OtherCurrencyLogsAndStillSaves) {
  auto m = Launch(At(2024, 3, 5));
  testing::LogCapture log;
  const int savesBefore = store.saves;
  m->ChangeCurrency(Currency::Heart, 3);
  m->ChangeCurrencyFixed(static_cast<Currency>(9), 3);
  EXPECT_TRUE(log.Has("error|Loi currency")) << log.text();
  EXPECT_EQ(store.saves, savesBefore + 2);
  EXPECT_EQ(m->dataSaved->coin, 0);
  EXPECT_EQ(m->dataSaved->diamond, 0);
}

// After a failed load isLoaded stays false and SaveData writes nothing. Without that guard the
// defaults in memory would replace the player's record.
TEST_F(DataManagerTest, UnparsableRecordIsLoggedAndNeverOverwritten) {
  const std::string broken = R"({"isNew":false,"coin":"lots"})";
  store.SetString(DataManager::DATA_SAVED, broken);
  testing::LogCapture log;
  auto m = Launch(At(2024, 3, 5));
  EXPECT_FALSE(m->isLoaded);
  EXPECT_TRUE(log.Has("error|Load Data Error:/coin: expected an integer")) << log.text();
  m->ChangeCurrency(Currency::Coin, 50);
  m->SaveData();
  EXPECT_EQ(store.saves, 0);
  EXPECT_EQ(store.GetString(DataManager::DATA_SAVED), broken);

  // This text is cut off in the middle of a word, so the parser fails, whereas the first record
  // was valid JSON with a wrong type.
  store.SetString(DataManager::DATA_SAVED, "{\"isNew\":fal");
  auto next = Launch(At(2024, 3, 6));
  EXPECT_FALSE(next->isLoaded);
  EXPECT_NE(log.text().find("error|Load Data Error:parse error at line 1"), std::string::npos) << log.text();
}

// Repeats the check with a store on disk, opened three times: to write the bad record, to run the
// game over it, and to read what is left. The inner scopes end each use before the next open.
TEST_F(DataManagerTest, UnparsableRecordSurvivesARunOnTheRealStore) {
  const auto dir = std::filesystem::temp_directory_path() / "tb_data_manager_store";
  // Clears what an interrupted earlier run may have left behind.
  std::filesystem::remove_all(dir);
  const std::string broken = R"({"isNew":false,"listCastleState":[{"towerStates":7}]})";
  {
    auto db = SettingsStore::Open(dir.string());
    db->SetString(DataManager::DATA_SAVED, broken);
    ASSERT_TRUE(db->Save());
  }
  {
    testing::LogCapture log;
    auto db = SettingsStore::Open(dir.string());
    Clock::Set(At(2024, 3, 5));
    DataManager m(*db);
    // One entry in each catalogue rules out the empty-catalogue error, leaving the record itself
    // as the reason for the failure.
    m.headData = m.bodyData = m.setData = m.weaponData = Catalogue(SkinType::Head, 1);
    m.LoadData();
    m.ChangeCurrency(Currency::Coin, 10);
    m.SaveData();
    EXPECT_TRUE(log.Has("error|Load Data Error:/listCastleState/0/towerStates: expected an array")) << log.text();
  }
  auto db = SettingsStore::Open(dir.string());
  EXPECT_EQ(db->GetString(DataManager::DATA_SAVED), broken);
  // The store is released before its directory is deleted, as some platforms refuse to remove open
  // files.
  db.reset();
  std::filesystem::remove_all(dir);
}

TEST_F(DataManagerTest, EmptyCatalogueFailsTheLoad) {
  testing::LogCapture log;
  Clock::Set(At(2024, 3, 5));
  DataManager m(store);
  // Only the heads are filled, so the error names the body catalogue. The load fails before any
  // record is written, even on a first launch.
  m.headData = Catalogue(SkinType::Head, 2);
  m.LoadData();
  EXPECT_FALSE(m.isLoaded);
  EXPECT_TRUE(log.Has("error|Load Data Error:the body catalogue is empty")) << log.text();
  EXPECT_FALSE(store.HasKey(DataManager::DATA_SAVED));
}

TEST_F(DataManagerTest, LoadRunsOnceAndSaveClearsTheShopFlag) {
  auto m = Launch(At(2024, 3, 5));
  // Not saved yet: the store still holds 0, so a second real load would lose the 77.
  m->dataSaved->coin = 77;
  m->LoadData();  // already loaded: the record in hand is kept
  EXPECT_EQ(m->dataSaved->coin, 77);
  // SaveData clears the flag in memory as well as in the text, unlike SaveProgress, which keeps it
  // in memory.
  m->dataSaved->isOpenShop = true;
  m->SaveData();
  EXPECT_FALSE(m->dataSaved->isOpenShop);
  EXPECT_EQ(Stored()["isOpenShop"], false);
  EXPECT_EQ(Stored()["coin"], 77);
}

TEST_F(DataManagerTest, MissingRecordFallsBackToTheBackup) {
  auto m = Launch(At(2024, 3, 5));
  m->dataSaved->coin = 30;
  m->SaveData();
  testing::LogCapture log;
  // With the record gone, SaveData takes the backup, which holds the 30 coins of the last save.
  m->dataSaved.reset();
  m->SaveData();
  EXPECT_TRUE(log.Has("error|dataSaved null, backup successfully")) << log.text();
  ASSERT_TRUE(m->dataSaved);
  EXPECT_EQ(m->dataSaved->coin, 30);

  // With both gone there is nothing to restore, and SaveData starts a fresh record instead of
  // failing.
  m->dataSaved.reset();
  m->dataBackup.reset();
  m->SaveData();
  EXPECT_TRUE(log.Has("error|dataSaved null, backup fail. Reset data")) << log.text();
  EXPECT_EQ(m->dataSaved->coin, 0);
}

}  // namespace
}  // namespace tb
