/*
 * Works out what the player owns, wears, earns and pays, straight on the saved record and with no
 * interface involved. The shop part picks a list and a current id by skin type, and the button
 * choice, purchases and outfit changes build on those two lookups. The daily part validates
 * authored tables, then has an order: the view from Open is what ClaimToday pays from. The spin
 * part builds wedges and pays one out, reusing the shop's ownership code for skins. Coins and
 * diamonds move through the data manager's ChangeCurrency, while ownership and worn ids are
 * written directly to the record.
 */
#include "game/shop/RewardRules.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdio>

#include "game/foundation/DataManager.h"

namespace tb {

// ------------------------------------------------------------------ shop

namespace shop {

// Returns a pointer into the record itself, so writes through it, such as the resize in BuySkin,
// change the saved data.
std::vector<bool>* UnlockList(Data& d, SkinType type) {
  switch (type) {
    case SkinType::Head:
      return &d.listHeadUnlocked;
    case SkinType::Body:
      return &d.listBodyUnlocked;
    case SkinType::Set:
      return &d.listSetUnlocked;
    case SkinType::Weapon:
      return &d.listWeaponUnlocked;
  }
  return nullptr;
}

int* CurrentId(Data& d, SkinType type) {
  switch (type) {
    case SkinType::Head:
      return &d.currentHeadId;
    case SkinType::Body:
      return &d.currentBodyId;
    case SkinType::Set:
      return &d.currentSetId;
    case SkinType::Weapon:
      return &d.currentWeaponId;
  }
  return nullptr;
}

const ListSkinData* Catalogue(const DataManager& dm, SkinType type) {
  switch (type) {
    case SkinType::Head:
      return &dm.headData;
    case SkinType::Body:
      return &dm.bodyData;
    case SkinType::Set:
      return &dm.setData;
    case SkinType::Weapon:
      return &dm.weaponData;
  }
  return nullptr;
}

// An id past the end of the list counts as not owned, because the list grows only when BuySkin
// needs it to. The const_cast just lets the lookup be shared; nothing is written here.
bool IsOwned(const Data& d, SkinType type, int id) {
  const std::vector<bool>* list = UnlockList(const_cast<Data&>(d), type);
  return list && id >= 0 && id < static_cast<int>(list->size()) && (*list)[static_cast<size_t>(id)];
}

// Ownership is tested before the payment method, so an owned skin shows Remove or Use whatever it
// once cost.
ShopButton ItemButton(const Data& d, SkinType type, const SkinData& skin) {
  if (IsOwned(d, type, skin.id)) {
    const int* current = CurrentId(const_cast<Data&>(d), type);
    return current && *current == skin.id ? ShopButton::Remove : ShopButton::Use;
  }
  switch (skin.method) {
    case PaymentMethod::Coin:
      return ShopButton::BuyCoin;
    case PaymentMethod::Diamond:
      return ShopButton::BuyDiamond;
    case PaymentMethod::WatchAds:
      return ShopButton::WatchAds;
    case PaymentMethod::Spin:
      return ShopButton::Spin;
  }
  spdlog::warn("Khong ton tai paymentMethod nay");
  return ShopButton::None;
}

// Scales by the height to width ratio: 100 by 50 gives r = 0.5 and 200 by 100, while 50 by 100
// gives r = 2 and 100 by 200. A size of zero or less falls back to a square, which also avoids
// dividing by zero.
Vec2 IconSize(float w, float h) {
  if (w <= 0 || h <= 0) return {200, 200};
  const float r = h / w;
  return r < 1 ? Vec2{200, 200 * r} : Vec2{200 / r, 200};
}

bool BuySkin(Data& d, SkinType type, int id) {
  std::vector<bool>* list = UnlockList(d, type);
  if (!list || id < 0) {
    spdlog::warn("Khong ton tai skin type nay");
    return false;
  }
  // Grows the list just far enough: with 3 entries and id 5 it becomes 6 long, and ids 3 and 4
  // stay unowned.
  if (id >= static_cast<int>(list->size())) list->resize(static_cast<size_t>(id) + 1, false);
  (*list)[static_cast<size_t>(id)] = true;
  return true;
}

bool ChangeSkin(Data& d, SkinType type, int id) {
  int* current = CurrentId(d, type);
  if (!current) {
    spdlog::warn("Khong ton tai skin type nay");
    return false;
  }
  *current = id;
  return true;
}

bool BuyWithCurrency(DataManager& dm, SkinType type, const SkinData& skin, Currency currency) {
  if (!dm.dataSaved) return false;
  Data& d = *dm.dataSaved;
  const int balance = currency == Currency::Coin ? d.coin : d.diamond;
  // Both checks come before any change, so a refusal leaves the record untouched. A balance equal
  // to the price is enough. A negative price is refused because negating it below would add
  // currency.
  if (balance < skin.price || skin.price < 0) return false;
  dm.ChangeCurrency(currency, -skin.price);
  BuySkin(d, type, skin.id);
  ChangeSkin(d, type, skin.id);
  return true;
}

}  // namespace shop

// ------------------------------------------------------------------ daily reward

namespace daily {

// One bad entry rejects everything: the result is empty and `why` holds the path of the first
// problem, such as "/0/rewardDatas/2/day".
std::vector<WeeklyRewardData> ParseTables(const nlohmann::json& j, std::string& why) {
  std::vector<WeeklyRewardData> out;
  if (!j.is_array() || j.empty()) {
    why = "expected a non-empty list of weekly tables";
    return {};
  }
  for (size_t w = 0; w < j.size(); ++w) {
    const auto& week = j[w];
    const std::string at = "/" + std::to_string(w);
    if (!week.is_object() || !week.contains("rewardDatas") || !week["rewardDatas"].is_array() ||
        week["rewardDatas"].size() != 7) {
      why = at + "/rewardDatas: expected 7 days";
      return {};
    }
    WeeklyRewardData t;
    for (size_t i = 0; i < 7; ++i) {
      const auto& e = week["rewardDatas"][i];
      const std::string here = at + "/rewardDatas/" + std::to_string(i);
      // The object test must come first, since value() throws on other JSON types. A missing key
      // yields null, which fails the integer test.
      if (!e.is_object() || !e.value("day", nlohmann::json()).is_number_integer() ||
          !e.value("type", nlohmann::json()).is_number_integer() ||
          !e.value("amount", nlohmann::json()).is_number_integer()) {
        why = here + ": expected integer day, type and amount";
        return {};
      }
      DailyRewardData d{e["day"].get<int>(), static_cast<DailyRewardType>(e["type"].get<int>()),
                        e["amount"].get<int>()};
      // Days must be listed in order, so that rewardDatas[i] is day i + 1; ClaimToday indexes the
      // array by dayIndex and relies on this.
      if (d.day != static_cast<int>(i) + 1) {
        why = here + "/day: expected " + std::to_string(i + 1);
        return {};
      }
      if (e["type"].get<int>() < 0 || e["type"].get<int>() > 5) {
        why = here + "/type: expected 0 to 5";
        return {};
      }
      if (d.amount < 0) {
        why = here + "/amount: expected 0 or more";
        return {};
      }
      t.rewardDatas[i] = d;
    }
    out.push_back(t);
  }
  return out;
}

View Open(Data& d, int today, const std::vector<WeeklyRewardData>& tables) {
  // The cycle moves on only after a claim, so a day left unclaimed keeps its reward waiting. The
  // comparison must precede the update of the last opening day below.
  if (today > d.timeLastOpenDailyReward && d.isTodayDailyCollected) {
    d.isTodayDailyCollected = false;
    ++d.totalDailyRewardCollected;
  }
  d.timeLastOpenDailyReward = today;
  View v;
  const int total = std::max(0, d.totalDailyRewardCollected);
  // A total of 9 gives dayIndex 2, the third day, and weekIndex 1. Weeks wrap around the tables,
  // so with two tables week 2 uses the first again.
  v.dayIndex = total % 7;
  v.weekIndex = total / 7;
  v.claimed = d.isTodayDailyCollected;
  // The view points into the caller's vector, which must outlive it unchanged.
  if (!tables.empty()) v.table = &tables[static_cast<size_t>(v.weekIndex) % tables.size()];
  return v;
}

// With dayIndex 2, days 1 and 2 are done, and day 3 is done only once claimed today.
bool DayDone(const DailyRewardData& entry, int dayIndex, bool claimedToday) {
  return dayIndex >= entry.day || (entry.day == dayIndex + 1 && claimedToday);
}

Claim ClaimToday(DataManager& dm, const View& view, int multiplier) {
  Claim c;
  if (!dm.dataSaved || !view.table || dm.dataSaved->isTodayDailyCollected) return c;
  Data& d = *dm.dataSaved;
  // Setting the flag makes a second call return an unpaid claim until Open clears it on a later
  // day.
  d.isTodayDailyCollected = true;
  ++d.numDailyCheckinClaim;
  c.paid = true;
  c.entry = view.table->rewardDatas[static_cast<size_t>(view.dayIndex)];
  c.amount = c.entry.amount * multiplier;
  if (c.entry.type == DailyRewardType::Coin)
    dm.ChangeCurrency(Currency::Coin, c.amount);
  else if (c.entry.type == DailyRewardType::Diamond)
    dm.ChangeCurrency(Currency::Diamond, c.amount);
  else
    c.amount = 0;  // skin entries pay nothing
  return c;
}

std::string GiftId(const Data& d) { return "day_" + std::to_string(d.numDailyCheckinClaim); }

}  // namespace daily

// ------------------------------------------------------------------ lucky spin

namespace spin {

// The skin wedge is the first match in catalogue order, so once that skin is owned the next
// unowned one takes its place. The three fixed wedges keep indices 0 to 2, and coin wedges start
// at 3.
std::vector<SpinPiece> Wedges(const ListSkinData& body, const std::vector<bool>& unlocked,
                              const std::vector<int>& coinAmounts) {
  std::vector<SpinPiece> out;
  SpinPiece first{SpinRewardType::Diamond, 10, -1, {}};
  for (const SkinData& s : body.skinDatas) {
    const bool owned = s.id >= 0 && s.id < static_cast<int>(unlocked.size()) && unlocked[static_cast<size_t>(s.id)];
    if (s.method == PaymentMethod::Spin && !owned) {
      first = {SpinRewardType::StickColor, 0, s.id, s.sprite};
      break;
    }
  }
  out.push_back(first);
  out.push_back({SpinRewardType::Diamond, 5, -1, {}});
  out.push_back({SpinRewardType::Diamond, 10, -1, {}});
  for (int a : coinAmounts) out.push_back({SpinRewardType::Coin, a, -1, {}});
  return out;
}

// Each wedge spans 360 / n degrees and the prize's offset is taken off the full turns: 5 rounds, k
// = 2 and n = 8 give 1800 - 90 = 1710.
float TargetAngle(int roundCount, int k, int n) {
  return n <= 0 ? 0.0f : roundCount * 360.0f - static_cast<float>(k) * 360.0f / static_cast<float>(n);
}

bool FreeSpinAvailable(double spinResetTimestamp, double now) { return spinResetTimestamp < now; }

bool Pay(DataManager& dm, const SpinPiece& p) {
  switch (p.type) {
    case SpinRewardType::Coin:
      dm.ChangeCurrency(Currency::Coin, p.amount);
      return true;
    case SpinRewardType::Diamond:
      dm.ChangeCurrency(Currency::Diamond, p.amount);
      return true;
    case SpinRewardType::StickColor:
      // Skin wedges are built from the body catalogue, hence the Body type. The skin becomes owned
      // but is not put on.
      return dm.dataSaved && shop::BuySkin(*dm.dataSaved, SkinType::Body, p.skinId);
  }
  spdlog::warn("Khong ton tai RewardType nay");
  return false;
}

}  // namespace spin

// ------------------------------------------------------------------ gift coin

namespace gift {

// Time still running is kept and added to: an end of 1000 at time 900 becomes 1300. If it has
// already passed, counting restarts from now, so at time 2000 it becomes 2300.
double Extend(double giftCoinTimestamp, double now) {
  return (giftCoinTimestamp > now ? giftCoinTimestamp : now) + kSecondsPerAd;
}

}  // namespace gift

// For 3725.9 seconds the total is 3725, shown as "01:02:05" with hours and "02:05" without.
std::string FormatCountdown(double secondsLeft, bool withHours) {
  const long long total = secondsLeft > 0 ? static_cast<long long>(std::floor(secondsLeft)) : 0;
  const long long h = (total / 3600) % 24, m = (total / 60) % 60, s = total % 60;
  char buf[32];
  if (withHours && h > 0)
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m, s);
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", m, s);
  return buf;
}

}  // namespace tb
