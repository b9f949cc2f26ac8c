#include "game/foundation/DataManager.h"

#include <cmath>
#include <exception>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/core/Clock.h"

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
  if (store().HasKey(DATA_SAVED)) {
    Expected<Data> parsed = DataFromText(store().GetString(DATA_SAVED));
    if (!parsed) {
      error = parsed.error();
      return false;
    }
    dataSaved = std::move(*parsed);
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
    Add(d.totalSession, 1);
    const int64_t today = GameHelper::GetDayNow();
    if (today - d.timeLastOpen >= 1) {
      Add(d.daysPlayed, 1);
      d.totalDays = SaturatedInt(today - d.timeInstall);
    }
    d.timeLastOpen = SaturatedInt(today);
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

  isLoaded = true;
  SaveData();
  return true;
}

void DataManager::SaveData() {
  if (!isLoaded) return;
  try {
    Data& d = Record();
    d.isOpenShop = false;
    d.spinResetTimestamp = ToStoredTime(spinResetTimestamp);
    d.nextWeekTimestamp = ToStoredTime(nextWeekTimestamp);
    d.closeCastleTimestamp = ToStoredTime(closeCastleTimestamp);
    d.giftCoinTimestamp = ToStoredTime(giftCoinTimestamp);
    d.nextAllowCappingTime = ToStoredTime(nextAllowCappingTimestamp);
    dataBackup = d;
    store().SetString(DATA_SAVED, DataToText(d));
    if (!store().Save()) spdlog::error("Save Data Error:the settings store did not commit");
  } catch (const std::exception& e) {
    spdlog::error(std::string("Save Data Error:") + e.what());
  }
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

void DataManager::ChangeCurrency(Currency currency, int amount) {
  if (amount == 0) return;
  Data& d = Record();
  switch (currency) {
    case Currency::Diamond:
      Add(d.diamond, amount);
      break;
    case Currency::Coin:
      Add(d.coin, amount);
      if (amount > 0 && IsGiftCoinPeriod()) Add(d.coin, amount);
      break;
    default:
      spdlog::error("Loi currency");
      break;
  }
  SaveData();
}

void DataManager::ChangeCurrencyFixed(Currency currency, int amount) {
  if (amount == 0) return;
  Data& d = Record();
  switch (currency) {
    case Currency::Diamond:
      Add(d.diamond, amount);
      break;
    case Currency::Coin:
      Add(d.coin, amount);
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
