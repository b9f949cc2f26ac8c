#include "game/foundation/DataManager.h"

#include <cmath>
#include <exception>
#include <limits>

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"

namespace tb {

namespace {
constexpr double kDay = 86400.0;

// Counters and balances saturate instead of wrapping on absurd stored values.
int SaturatedInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

void Add(int& field, int amount) { field = SaturatedInt(static_cast<int64_t>(field) + amount); }

// The sound range of each counter the record keeps. Far beyond any real play, and far enough below
// the int limit that the game's own "+ 1" and currency gains can never wrap.
constexpr int kMaxCount = 1'000'000'000;
constexpr int kMaxLevelNumber = 1'000'000;  // the command line's --level limit too
constexpr int kMaxDayNumber = 2'932'896;    // 9999-12-31

struct CounterRange {
  const char* name;
  int Data::*field;
  int low;
  int high;
};

// Clamps every counter into its range; one line per value changed.
std::vector<std::string> ClampCounters(Data& d, int mainLevelCount) {
  const int lastLevel = mainLevelCount > 0 ? mainLevelCount - 1 : kMaxLevelNumber;
  const CounterRange ranges[] = {
      {"coin", &Data::coin, 0, kMaxCount},
      {"diamond", &Data::diamond, 0, kMaxCount},
      {"totalDailyRewardCollected", &Data::totalDailyRewardCollected, 0, kMaxCount},
      {"currentCastleUnlockedID", &Data::currentCastleUnlockedID, 0, kMaxCount},
      {"castleGirlCount", &Data::castleGirlCount, 0, kMaxCount},
      {"castleGirlDancingCount", &Data::castleGirlDancingCount, 0, kMaxCount},
      {"timeInstall", &Data::timeInstall, 0, kMaxDayNumber},
      {"timeLastOpen", &Data::timeLastOpen, 0, kMaxDayNumber},
      {"daysPlayed", &Data::daysPlayed, 1, kMaxCount},
      {"totalDays", &Data::totalDays, 0, kMaxDayNumber},
      {"totalSession", &Data::totalSession, 0, kMaxCount},
      {"castleTutorialIndex", &Data::castleTutorialIndex, 0, kMaxCount},
      {"castleTotalIdleTime", &Data::castleTotalIdleTime, 0, kMaxCount},
      {"level", &Data::level, 0, kMaxLevelNumber},
      {"realLevel", &Data::realLevel, 0, lastLevel},
      {"numAdsInterComp", &Data::numAdsInterComp, 0, kMaxCount},
      {"numAdsRewardComp", &Data::numAdsRewardComp, 0, kMaxCount},
      {"numDailyCheckinClaim", &Data::numDailyCheckinClaim, 0, kMaxCount},
      {"startedLevel", &Data::startedLevel, 0, kMaxLevelNumber},
      {"sessionsPlayed", &Data::sessionsPlayed, 0, kMaxCount},
      {"challengeLevel", &Data::challengeLevel, 0, kMaxLevelNumber},
      {"startedChallengeLevel", &Data::startedChallengeLevel, 0, kMaxLevelNumber},
      {"challengeRealLevel", &Data::challengeRealLevel, 0, kMaxLevelNumber},
      {"challengeLevelUnlock", &Data::challengeLevelUnlock, 0, kMaxLevelNumber},
  };
  std::vector<std::string> changed;
  for (const CounterRange& r : ranges) {
    int& v = d.*r.field;
    const int clamped = std::clamp(v, r.low, r.high);
    if (clamped == v) continue;
    changed.push_back(fmt::format("{} {} is outside {} to {}; loaded as {}", r.name, v, r.low, r.high, clamped));
    v = clamped;
  }
  return changed;
}

bool GrowUnlockList(std::vector<bool>& list, const ListSkinData& catalogue, const char* what, std::string& error) {
  while (list.size() < catalogue.skinDatas.size()) list.push_back(false);
  if (list.empty()) {
    error = std::string("the ") + what + " catalogue is empty";
    return false;
  }
  list[0] = true;
  return true;
}
}  // namespace

int DataManager::ToStoredTime(double localSeconds) {
  const double d = std::trunc(localSeconds - static_cast<double>(GameConst::ORIGINAL_TIME));
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

double DataManager::FromStoredTime(int stored) { return static_cast<double>(GameConst::ORIGINAL_TIME) + stored; }

void DataManager::LoadData() {
  if (isLoaded) return;
  std::string error;
  try {
    if (!LoadOrFail(error)) spdlog::error("Load Data Error:" + error);
  } catch (const std::exception& e) {
    spdlog::error(std::string("Load Data Error:") + e.what());
  }
}

bool DataManager::LoadOrFail(std::string& error) {
  std::string original;  // the stored text, kept under a backup key if the load has to change it
  std::vector<std::string> changes;
  if (std::optional<SettingsStore::Value> stored = store().Get(DATA_SAVED)) {
    const std::string* text = std::get_if<std::string>(&*stored);
    if (!text) {
      error = "not a JSON object (the stored value is a number)";
      return false;
    }
    original = *text;
    Expected<Data> parsed = DataFromText(original);
    if (!parsed) {
      error = parsed.error();
      return false;
    }
    dataSaved = std::move(*parsed);
    // A stored record always went through a load, which clears isNew: without the marker it is
    // someone's progress that a new game is about to replace.
    if (dataSaved->isNew) changes.push_back("the record has no \"isNew\": false; a new game replaces it");
  }
  if (!dataSaved) dataSaved = Data{};
  Data& d = *dataSaved;

  if (d.isNew) {
    d = Data{};
    d.isNew = false;
    const double now = Clock::NowSeconds();
    spinResetTimestamp = now;
    nextWeekTimestamp = now + 7 * kDay;
    closeCastleTimestamp = now;
    giftCoinTimestamp = now;
    nextAllowCappingTimestamp = now;
  } else {
    for (std::string& c : ClampCounters(d, mainLevelCount)) changes.push_back(std::move(c));
    Add(d.totalSession, 1);
    CountLaunchDay(d);
    spinResetTimestamp = FromStoredTime(d.spinResetTimestamp);
    nextWeekTimestamp = FromStoredTime(d.nextWeekTimestamp);
    closeCastleTimestamp = FromStoredTime(d.closeCastleTimestamp);
    giftCoinTimestamp = FromStoredTime(d.giftCoinTimestamp);
    nextAllowCappingTimestamp = FromStoredTime(d.nextAllowCappingTime);
  }

  if (!GrowUnlockList(d.listHeadUnlocked, headData, "head", error) ||
      !GrowUnlockList(d.listBodyUnlocked, bodyData, "body", error) ||
      !GrowUnlockList(d.listSetUnlocked, setData, "set", error) ||
      !GrowUnlockList(d.listWeaponUnlocked, weaponData, "weapon", error))
    return false;

  if (!changes.empty()) {
    const std::string key = KeepBackup(original);
    for (const std::string& c : changes) spdlog::warn("save record: {}; the stored text is kept under \"{}\"", c, key);
  }
  isLoaded = true;
  SaveData();
  return true;
}

void DataManager::CountLaunchDay(Data& d) const {
  const int today = static_cast<int>(std::clamp<int64_t>(GameHelper::GetDayNow(), 0, kMaxDayNumber));
  if (today < d.timeLastOpen)
    spdlog::warn("the clock went back: today is day {}, the last launch was on day {}; no day is counted", today,
                 d.timeLastOpen);
  if (today - d.timeLastOpen >= 1) {
    // Days since install never shrink, and a clock set before the install counts nothing. Distinct
    // launch days cannot outnumber the days since install, so a clock going back and forth between
    // two dates adds at most one.
    if (today >= d.timeInstall) d.totalDays = std::max(d.totalDays, today - d.timeInstall);
    if (d.daysPlayed <= d.totalDays) Add(d.daysPlayed, 1);
  }
  d.timeLastOpen = today;
}

std::string DataManager::KeepBackup(const std::string& text) {
  // Never overwrite an earlier backup: each holds something the player once had.
  std::string key = DATA_BACKUP;
  for (int n = 2; store().HasKey(key); ++n) {
    if (store().GetString(key) == text) return key;
    key = fmt::format("{}{}", DATA_BACKUP, n);
  }
  store().SetString(key, text);
  return key;
}

void DataManager::SaveData() { Write(true); }

void DataManager::SaveProgress() { Write(false); }

bool DataManager::Write(bool clearShopRequest) {
  if (!isLoaded) return false;
  try {
    Data& live = Record();
    if (clearShopRequest) live.isOpenShop = false;
    live.spinResetTimestamp = ToStoredTime(spinResetTimestamp);
    live.nextWeekTimestamp = ToStoredTime(nextWeekTimestamp);
    live.closeCastleTimestamp = ToStoredTime(closeCastleTimestamp);
    live.giftCoinTimestamp = ToStoredTime(giftCoinTimestamp);
    live.nextAllowCappingTime = ToStoredTime(nextAllowCappingTimestamp);
    // The stored record never asks for the shop; the live one keeps a request the next screen reads.
    Data stored = live;
    stored.isOpenShop = false;
    dataBackup = stored;
    store().SetString(DATA_SAVED, DataToText(stored));
    if (!store().Save()) {
      spdlog::error("Save Data Error:the settings store did not commit");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    spdlog::error(std::string("Save Data Error:") + e.what());
    return false;
  }
}

bool DataManager::RecordChanged() {
  if (!isLoaded || !dataSaved) return false;
  if (!dataBackup) return true;
  Data now = *dataSaved;
  now.isOpenShop = false;
  now.spinResetTimestamp = ToStoredTime(spinResetTimestamp);
  now.nextWeekTimestamp = ToStoredTime(nextWeekTimestamp);
  now.closeCastleTimestamp = ToStoredTime(closeCastleTimestamp);
  now.giftCoinTimestamp = ToStoredTime(giftCoinTimestamp);
  now.nextAllowCappingTime = ToStoredTime(nextAllowCappingTimestamp);
  return !(now == *dataBackup);
}

void DataManager::Update() {
  // A screen change that changed the record saves it: the new screen may be the last one the
  // player sees before the game is killed.
  Scene* active = SceneManager::active();
  if (active != seenScene_) {
    seenScene_ = active;
    if (RecordChanged()) SaveProgress();
  }
}

void DataManager::LateUpdate() {
  if (!SceneManager::pendingLoad().empty() && RecordChanged()) SaveProgress();
}

Data& DataManager::Record() {
  if (!dataSaved) {
    if (dataBackup) {
      dataSaved = dataBackup;
      spdlog::error("dataSaved null, backup successfully");
    } else {
      dataSaved = Data{};
      spdlog::error("dataSaved null, backup fail. Reset data");
    }
  }
  return *dataSaved;
}

SettingsStore& DataManager::store() const { return store_ ? *store_ : SettingsStore::Current(); }

bool DataManager::IsGiftCoinPeriod() const { return giftCoinTimestamp > Clock::NowSeconds(); }

void DataManager::ChangeCurrency(Currency currency, int amount) { AddCurrency(currency, amount, IsGiftCoinPeriod()); }

void DataManager::ChangeCurrencyFixed(Currency currency, int amount) { AddCurrency(currency, amount, false); }

void DataManager::AddCurrency(Currency currency, int amount, bool doubleCoinGain) {
  if (amount == 0) return;
  Data& d = Record();
  switch (currency) {
    case Currency::Diamond:
      Add(d.diamond, amount);
      break;
    case Currency::Coin:
      Add(d.coin, amount);
      // Gift-coin doubling: gains only, never spending.
      if (amount > 0 && doubleCoinGain) Add(d.coin, amount);
      break;
    default:
      spdlog::error("Loi currency");
      break;
  }
  SaveData();
}

void DataManager::OnApplicationQuit() {
  closeCastleTimestamp = Clock::NowSeconds();
  SaveData();
}

}  // namespace tb
