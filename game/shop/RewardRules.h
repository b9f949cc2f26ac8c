// The rules of the shop, the daily reward, the lucky spin and the gift coin, kept
// apart from their popups so that they run (and are tested) without a scene.
// Everything here reads and writes the save record and the data manager only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "game/foundation/Data.h"
#include "game/foundation/SkinData.h"

namespace tb {

class DataManager;
class Random;

// ------------------------------------------------------------------ shop

/// The six item buttons; exactly one shows per item.
enum class ShopButton { Remove, Use, BuyCoin, BuyDiamond, WatchAds, Spin, None };

namespace shop {

constexpr int kItemsPerPage = 3;
/// Pages for n skins: three per page, one page for an empty list.
inline int PageCount(int n) { return n <= 0 ? 1 : (n - 1) / kItemsPerPage + 1; }

/// The ownership list and the current id of a type in the record (null for an unknown type).
std::vector<bool>* UnlockList(Data& d, SkinType type);
int* CurrentId(Data& d, SkinType type);
const ListSkinData* Catalogue(const DataManager& dm, SkinType type);
bool IsOwned(const Data& d, SkinType type, int id);

/// Which button an item shows for the record as it stands.
ShopButton ItemButton(const Data& d, SkinType type, const SkinData& skin);
/// The icon's size: the longer side 200.
Vec2 IconSize(float spriteWidth, float spriteHeight);

/// Owns skin `id` of `type` (ownership only grows); false for an unknown type.
bool BuySkin(Data& d, SkinType type, int id);
/// Makes `id` the type's current skin; false for an unknown type.
bool ChangeSkin(Data& d, SkinType type, int id);
/// Buys with coins or diamonds: false (and nothing changes) when the balance is short.
/// On success the price is taken, the skin owned and worn.
bool BuyWithCurrency(DataManager& dm, SkinType type, const SkinData& skin, Currency currency);

}  // namespace shop

// ------------------------------------------------------------------ daily reward

enum class DailyRewardType : int { Coin = 0, Diamond = 1, Head = 2, Body = 3, Set = 4, Weapon = 5 };

struct DailyRewardData {
  int day = 1;  // 1 to 7
  DailyRewardType type = DailyRewardType::Coin;
  int amount = 0;
};

struct WeeklyRewardData {
  std::array<DailyRewardData, 7> rewardDatas{};
};

namespace daily {

/// Weekly tables from authored JSON: [{"rewardDatas": [{"day", "type", "amount"} x 7]}, ...].
/// Appends problems to `why`; an empty list is a problem.
std::vector<WeeklyRewardData> ParseTables(const nlohmann::json& j, std::string& why);

struct View {
  int dayIndex = 0;
  int weekIndex = 0;
  bool claimed = false;
  const WeeklyRewardData* table = nullptr;
};

/// The popup's opening: moves the cycle on one day when yesterday's (or an older) claim waits,
/// notes today as the day of the last opening and returns what the popup shows.
View Open(Data& d, int today, const std::vector<WeeklyRewardData>& tables);
/// A day's check mark: done days and today's entry once claimed.
bool DayDone(const DailyRewardData& entry, int dayIndex, bool claimedToday);
/// Claims today's entry with `multiplier` (2 with an advertisement). Returns the paid entry, or
/// nothing when today's reward was already claimed. Coins go through ChangeCurrency (gift coin doubles).
struct Claim {
  bool paid = false;
  DailyRewardData entry;
  int amount = 0;  // before any gift-coin doubling
};
Claim ClaimToday(DataManager& dm, const View& view, int multiplier);
/// "day_" followed by the number of claims ever made.
std::string GiftId(const Data& d);

}  // namespace daily

// ------------------------------------------------------------------ lucky spin

enum class SpinRewardType : int { Coin = 0, Diamond = 1, StickColor = 2 };

struct SpinPiece {
  SpinRewardType type = SpinRewardType::Coin;
  int amount = 0;
  int skinId = -1;  // StickColor only
  std::string sprite;
  bool operator==(const SpinPiece&) const = default;
};

namespace spin {

constexpr double kFreeSpinSeconds = 30 * 60;

/// Wedge 0 the first unowned Spin-method body skin (else 10 diamonds), 5 and 10 diamonds, then the coins.
std::vector<SpinPiece> Wedges(const ListSkinData& body, const std::vector<bool>& bodyUnlocked,
                              const std::vector<int>& coinAmounts);
/// The wheel's final angle for prize k of n wedges.
float TargetAngle(int roundCount, int k, int n);
bool FreeSpinAvailable(double spinResetTimestamp, double now);
/// Pays a coin or diamond wedge, or owns the skin of a skin wedge. Returns false for nothing paid.
bool Pay(DataManager& dm, const SpinPiece& piece);

}  // namespace spin

// ------------------------------------------------------------------ gift coin

namespace gift {

constexpr double kSecondsPerAd = 5 * 60;
/// The period's new end after one more advertisement.
double Extend(double giftCoinTimestamp, double now);

}  // namespace gift

/// Time left as "mm:ss", or "hh:mm:ss" when its hours component is above 0 and withHours is set.
/// Whole seconds, dropping the fraction; negative times show as zero.
std::string FormatCountdown(double secondsLeft, bool withHours);

}  // namespace tb
