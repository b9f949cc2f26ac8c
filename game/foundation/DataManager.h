// Loads, keeps and saves the save record, and changes the two balances.
//
// Plain logic over a settings store so it runs without a scene; the scene
// component that owns it calls LoadData once when it starts and SaveData on
// pause, resume and quit; the battle saves at every outcome, and a change of
// screen that changed the record saves it too. Date-times are local seconds from 1970 (Clock's
// scale); the record stores them as whole seconds from GameConst::ORIGINAL_TIME.
#pragma once

#include <optional>

#include "engine/core/Singleton.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/Data.h"
#include "game/foundation/SkinData.h"

namespace tb {

class Scene;

class DataManager : public SingletonBehaviour<DataManager> {
  TB_COMPONENT(DataManager)
 public:
  static constexpr const char* DATA_SAVED = "DataSaved";
  /// Where the load keeps a stored text it had to change (clamped counters, a record without its
  /// new-player marker); a second such text goes under "DataSavedBackup2", and so on.
  static constexpr const char* DATA_BACKUP = "DataSavedBackup";

  /// Works on the game's current store.
  DataManager() = default;
  explicit DataManager(SettingsStore& store) : store_(&store) {}

  /// Reads the record (or starts a new game), updates the launch counters, grows the
  /// unlock lists to the catalogues and saves. Runs once; a failure is logged and
  /// leaves isLoaded false, so the stored record is never overwritten in that run.
  void LoadData();
  /// Writes the record under DATA_SAVED and commits the store; nothing before LoadData succeeded.
  void SaveData();
  /// Writes the record now, at a level's outcome or a change of screen. Unlike SaveData it leaves a
  /// shop request in the live record for the next screen (the stored one never holds it).
  void SaveProgress();
  /// Whether the live record differs from the one last written.
  bool RecordChanged();
  /// Adds amount to a balance; positive coin gains count twice while the gift-coin period runs.
  void ChangeCurrency(Currency currency, int amount);
  /// Adds amount exactly (callers that have already doubled for the gift-coin period).
  void ChangeCurrencyFixed(Currency currency, int amount);

  /// Whether the gift-coin period runs now.
  bool IsGiftCoinPeriod() const;

  // As a scene component: load when it starts, save when the app is paused,
  // resumed or quits (after noting when the castle was last left).
  void Start() override { LoadData(); }
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool) override { SaveData(); }
  void OnApplicationQuit() override;

  bool isLoaded = false;
  /// Main-game level definitions (the range of realLevel); negative when unknown.
  int mainLevelCount = -1;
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
  /// Launch-day counters of a returning player; a clock that went back is logged and counts nothing.
  void CountLaunchDay(Data& d) const;
  /// Stores text under the first free backup key (or the one already holding it); returns the key.
  std::string KeepBackup(const std::string& text);
  void AddCurrency(Currency currency, int amount, bool doubleCoinGain);
  /// One save; false when nothing was written or the store did not commit.
  bool Write(bool clearShopRequest);
  Scene* seenScene_ = nullptr;
  /// The live record, restored from the backup (or made fresh) when it is missing.
  Data& Record();
  SettingsStore& store() const;
  SettingsStore* store_ = nullptr;
};

}  // namespace tb
