// Loads, keeps and saves the save record, and changes the two balances.
//
// Plain logic over a settings store so it runs without a scene; the scene
// component that owns it calls LoadData once when it starts and SaveData on
// pause, resume and quit. Date-times are local seconds from 1970 (Clock's
// scale); the record stores them as whole seconds from GameConst::ORIGINAL_TIME.
#pragma once

#include <optional>

#include "engine/core/Singleton.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/Data.h"
#include "game/foundation/SkinData.h"

namespace tb {

class DataManager : public SingletonBehaviour<DataManager> {
  TB_COMPONENT(DataManager)
 public:
  static constexpr const char* DATA_SAVED = "DataSaved";

  /// Works on the game's current store.
  DataManager() = default;
  explicit DataManager(SettingsStore& store) : store_(&store) {}

  /// Reads the record (or starts a new game), updates the launch counters, grows the
  /// unlock lists to the catalogues and saves. Runs once; a failure is logged and
  /// leaves isLoaded false, so the stored record is never overwritten in that run.
  void LoadData();
  /// Writes the record under DATA_SAVED and commits the store; nothing before LoadData succeeded.
  void SaveData();
  /// Adds amount to a balance; positive coin gains count twice while the gift-coin period runs.
  void ChangeCurrency(Currency currency, int amount);
  /// Adds amount exactly (callers that have already doubled for the gift-coin period).
  void ChangeCurrencyFixed(Currency currency, int amount);

  /// Whether the gift-coin period runs now.
  bool IsGiftCoinPeriod() const;

  // As a scene component: load when it starts, save when the app is paused,
  // resumed or quits (after noting when the castle was last left).
  void Start() override { LoadData(); }
  void OnApplicationPause(bool) override { SaveData(); }
  void OnApplicationQuit() override;

  bool isLoaded = false;
  ListSkinData headData{SkinType::Head, {}};
  ListSkinData bodyData{SkinType::Body, {}};
  ListSkinData setData{SkinType::Set, {}};
  ListSkinData weaponData{SkinType::Weapon, {}};

  /// The live record. Empty only if something dropped it; SaveData then falls back to dataBackup.
  std::optional<Data> dataSaved = Data{};

  double spinResetTimestamp = 0;
  double nextWeekTimestamp = 0;
  double closeCastleTimestamp = 0;
  double giftCoinTimestamp = 0;
  double nextAllowCappingTimestamp = 0;

  /// The record most recently written to storage.
  std::optional<Data> dataBackup;

  /// Record int for a date-time: whole seconds from ORIGINAL_TIME, truncated toward zero.
  static int ToStoredTime(double localSeconds);
  static double FromStoredTime(int stored);

 private:
  bool LoadOrFail(std::string& error);
  /// The live record, restored from the backup (or made fresh) when it is missing.
  Data& Record();
  SettingsStore& store() const;
  SettingsStore* store_ = nullptr;
};

}  // namespace tb
