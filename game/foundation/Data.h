// The save record: every piece of the player's progress, kept as one JSON text
// under "DataSaved" in the settings store. The member order of the JSON is the
// field order below; stored saves rely on both the names and the order.
//
// The screen enumeration is called SceneId because tb::Scene is the engine's
// scene class; its values are the screens' stored numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/Json.h"
#include "game/foundation/GameHelper.h"

namespace tb {

struct GameConst {
  /// 2022-12-20 00:00:00 local, in local seconds from 1970: the origin of the record's date-times.
  static constexpr int64_t ORIGINAL_TIME = 1671494400;
  static constexpr const char* SOUND_THEME = "SoundTheme";
  static constexpr const char* SOUND_EFFECT = "SoundEffect";
};

enum class Currency : int { Coin = 0, Diamond = 1, Heart = 2 };

enum class SceneId : int {
  Loading = 0,
  Home = 1,
  GameUI = 2,
  BuildCastle = 3,
  EndLevel = 4,
  Challenge = 5,
  EndLevelChallenge = 6,
};

enum class TargetType : int {
  KILL_ALL_ENEMIES = 0,
  FIND_TREASURE = 1,
  KILL_GIANT_BOSS = 2,
  SAVE_THE_GIRL = 3,
  SEDUCE_GIRLS = 4,
  SEDUCE_TREASURES = 5,
};

enum class ChallengeType : int {
  KILL_ALL_ENEMIES = 0,
  KILL_GIANT_BOSS = 1,
  FIND_THE_TREASURE = 2,
  RESCUE_THE_GIRL = 3,
  CLAIM_THE_DIAMOND = 4,
  KILL_GIANT_RAINBOW = 5,
};

// The castle's saved tree; castle objects match entries by position.
struct PlaceState {
  int spawnedCoinCount = 0;
  bool isFilled = false;

  bool operator==(const PlaceState&) const = default;
  TB_JSON_FIELDS(spawnedCoinCount, isFilled)
};

struct FloorState {
  int price = 0;
  int coinAdded = 0;
  bool isUnlocked = false;
  std::vector<PlaceState> placeStates;

  bool operator==(const FloorState&) const = default;
  TB_JSON_FIELDS(price, coinAdded, isUnlocked, placeStates)
};

struct TowerState {
  std::vector<FloorState> floorStates;

  bool operator==(const TowerState&) const = default;
  TB_JSON_FIELDS(floorStates)
};

struct CastleState {
  std::vector<TowerState> towerStates;

  bool operator==(const CastleState&) const = default;
  TB_JSON_FIELDS(towerStates)
};

struct Data {
  bool isNew = true;
  bool isWin = false;
  bool isOpenShop = false;
  int coin = 0;
  int diamond = 0;
  std::vector<int> diamonLevelClaimed;
  std::vector<bool> listHeadUnlocked;
  std::vector<bool> listBodyUnlocked;
  std::vector<bool> listSetUnlocked;
  std::vector<bool> listWeaponUnlocked;
  int totalDailyRewardCollected = 0;
  bool isTodayDailyCollected = false;
  int timeLastOpenDailyReward = 0;
  int currentCastleUnlockedID = 0;
  int castleGirlCount = 0;
  int castleGirlDancingCount = 0;
  std::vector<CastleState> listCastleState;
  int currentHeadId = 0;
  int currentBodyId = 0;
  int currentSetId = 0;
  int currentWeaponId = 0;
  int spinResetTimestamp = 0;  // seconds from ORIGINAL_TIME, as are the next three and closeCastleTimestamp
  int nextWeekTimestamp = 0;
  int giftCoinTimestamp = 0;
  int nextAllowCappingTime = 0;
  int timeInstall = GameHelper::GetDayNow();
  int timeLastOpen = GameHelper::GetDayNow();
  int daysPlayed = 1;
  int totalDays = 0;
  int totalSession = 0;
  int amountRewardWatched = 0;
  bool isTutorial = true;
  bool isShowCastleTutorial = true;
  int castleTutorialIndex = 0;
  int castleTotalIdleTime = 0;
  int closeCastleTimestamp = 0;
  int level = 0;
  int realLevel = 0;
  TargetType levelTargetType = TargetType::KILL_ALL_ENEMIES;
  ChallengeType challengeLevelTargetType = ChallengeType::KILL_ALL_ENEMIES;
  int numAdsInterComp = 0;
  int numAdsRewardComp = 0;
  std::string rewardAdsButtonName;
  int numDailyCheckinClaim = 0;
  int startedLevel = 0;
  int sessionsPlayed = 0;
  bool isVibra = true;
  bool isSoundTheme = true;
  bool isSoundEffect = true;
  int weaponOfferId = 0;
  int weaponOfferStrength = 0;
  int challengeLevel = 0;
  int startedChallengeLevel = 0;
  int challengeRealLevel = 0;
  int challengeLevelUnlock = 0;
  SceneId lastScene = SceneId::Home;
  std::vector<int> challengeOfferShowChallenge;
  int currentShowChallenge = 0;
  int countGetHitVibrate = 0;
  bool isSpecialDie = false;
  int specialAttackId = 0;

  bool operator==(const Data&) const = default;

  TB_JSON_FIELDS(isNew, isWin, isOpenShop, coin, diamond, diamonLevelClaimed, listHeadUnlocked, listBodyUnlocked,
                 listSetUnlocked, listWeaponUnlocked, totalDailyRewardCollected, isTodayDailyCollected,
                 timeLastOpenDailyReward, currentCastleUnlockedID, castleGirlCount, castleGirlDancingCount,
                 listCastleState, currentHeadId, currentBodyId, currentSetId, currentWeaponId, spinResetTimestamp,
                 nextWeekTimestamp, giftCoinTimestamp, nextAllowCappingTime, timeInstall, timeLastOpen, daysPlayed,
                 totalDays, totalSession, amountRewardWatched, isTutorial, isShowCastleTutorial, castleTutorialIndex,
                 castleTotalIdleTime, closeCastleTimestamp, level, realLevel, levelTargetType, challengeLevelTargetType,
                 numAdsInterComp, numAdsRewardComp, rewardAdsButtonName, numDailyCheckinClaim, startedLevel,
                 sessionsPlayed, isVibra, isSoundTheme, isSoundEffect, weaponOfferId, weaponOfferStrength,
                 challengeLevel, startedChallengeLevel, challengeRealLevel, challengeLevelUnlock, lastScene,
                 challengeOfferShowChallenge, currentShowChallenge, countGetHitVibrate, isSpecialDie, specialAttackId)
};

/// The record as stored: an object with one member per field, in field order.
Json DataToJson(const Data& data);
/// Compact JSON text of the record.
std::string DataToText(const Data& data);
/// Parses stored text. Missing members keep their initial values and unknown ones are ignored;
/// a value of the wrong kind fails the whole record ("pointer: reason", one line per fault).
Expected<Data> DataFromText(std::string_view text);
Expected<Data> DataFromJson(const Json& j);

}  // namespace tb
