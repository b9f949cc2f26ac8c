// The shop, daily reward, lucky spin and gift-coin rules on a live data manager.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameHelper.h"
#include "game/shop/RewardRules.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

// Fixture with a data manager over an in-memory store. `store` is declared before `dm`, which is
// built from it, so it is constructed first and destroyed last. The clock is global state: SetUp
// puts it at a known moment and TearDown hands it back to the system.
class RewardRules : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::Set(static_cast<double>(*Clock::Parse("2026-05-01 12:00:00")));
    Clock::UseGameTime(true);
    dm.bodyData.type = SkinType::Body;
    // Ids equal positions, so the tests can use one for the other. The list covers the Coin,
    // Diamond, WatchAds and Spin methods, with two Spin skins so that the wheel can move from one
    // to the next.
    dm.bodyData.skinDatas = {
        {0, "body_00", 0, PaymentMethod::Coin, {}, "a"},     {1, "body_01", 400, PaymentMethod::Coin, {}, "b"},
        {2, "body_02", 25, PaymentMethod::Diamond, {}, "c"}, {3, "body_03", 0, PaymentMethod::WatchAds, {}, "d"},
        {4, "body_04", 0, PaymentMethod::Spin, {}, "e"},     {5, "body_05", 0, PaymentMethod::Spin, {}, "f"}};
    dm.headData.skinDatas.resize(1);
    dm.setData.skinDatas.resize(1);
    dm.weaponData.skinDatas.resize(2);
    // The skin lists are filled before loading, so LoadData sees their final sizes. `d()`
    // dereferences dataSaved and is meant for use after this point.
    dm.LoadData();
    ASSERT_TRUE(dm.isLoaded);
  }
  void TearDown() override { Clock::ResetToSystem(); }
  Data& d() { return *dm.dataSaved; }
  tb::testing::MapStore store;
  DataManager dm{store};
};

TEST(ShopPages, ThreeSkinsPerPageAndOnePageForAnEmptyList) {
  // Three skins fit on a page and a started page counts: 7 skins need 3 pages. No skins still give
  // one page.
  const std::map<int, int> cases = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 4}};
  for (auto [skins, pages] : cases) EXPECT_EQ(shop::PageCount(skins), pages) << skins << " skins";
}

TEST(ShopIcon, TheLongerSideIs200) {
  struct Case {
    float w, h, ew, eh;
  } cases[] = {{100, 50, 200, 100}, {50, 100, 100, 200}, {64, 64, 200, 200}, {0, 10, 200, 200}};
  // The shorter side keeps the ratio: 100x50 is doubled to 200x100. A zero side has no usable
  // ratio, and 0x10 gives a 200x200 square.
  for (const Case& c : cases) {
    const Vec2 s = shop::IconSize(c.w, c.h);
    EXPECT_FLOAT_EQ(s.x, c.ew) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(s.y, c.eh) << c.w << "x" << c.h;
  }
}

TEST_F(RewardRules, ItemButtonFollowsOwnershipAndPaymentMethod) {
  const auto& body = dm.bodyData.skinDatas;
  // The entries run parallel to the list. Skin 0 is owned and worn from the start, so it offers
  // Remove; the others are not owned and follow their payment method.
  const ShopButton expected[] = {ShopButton::Remove,   ShopButton::BuyCoin, ShopButton::BuyDiamond,
                                 ShopButton::WatchAds, ShopButton::Spin,    ShopButton::Spin};
  for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(shop::ItemButton(d(), SkinType::Body, body[i]), expected[i]) << i;
  // BuySkin only unlocks, so the button becomes Use. ChangeSkin then wears the skin, which turns
  // its button to Remove and that of skin 0 back to Use.
  shop::BuySkin(d(), SkinType::Body, 3);
  EXPECT_EQ(shop::ItemButton(d(), SkinType::Body, body[3]), ShopButton::Use);
  shop::ChangeSkin(d(), SkinType::Body, 3);
  EXPECT_EQ(shop::ItemButton(d(), SkinType::Body, body[3]), ShopButton::Remove);
  EXPECT_EQ(shop::ItemButton(d(), SkinType::Body, body[0]), ShopButton::Use);
  // A copy is altered so that the list stays intact. Skin 1 is not owned, so its payment method
  // decides, and an unknown one gives no button.
  SkinData odd = body[1];
  odd.method = static_cast<PaymentMethod>(9);
  EXPECT_EQ(shop::ItemButton(d(), SkinType::Body, odd), ShopButton::None);
  // An unknown skin type is refused with false by both calls.
  EXPECT_FALSE(shop::BuySkin(d(), static_cast<SkinType>(7), 1));
  EXPECT_FALSE(shop::ChangeSkin(d(), static_cast<SkinType>(7), 1));
}

TEST_F(RewardRules, BuyingNeedsTheWholePriceAndWearsTheSkin) {
  const SkinData& coinSkin = dm.bodyData.skinDatas[1];
  const SkinData& diamondSkin = dm.bodyData.skinDatas[2];
  struct Case {
    const SkinData* skin;
    Currency currency;
    int balance;
    bool bought;
    int left;
  } cases[] = {{&coinSkin, Currency::Coin, 399, false, 399},
               {&coinSkin, Currency::Coin, 400, true, 0},
               {&coinSkin, Currency::Coin, 1000, true, 600},
               {&diamondSkin, Currency::Diamond, 24, false, 24},
               {&diamondSkin, Currency::Diamond, 25, true, 0}};
  for (const Case& c : cases) {
    // Ownership, the worn skin and both balances are reset for each case, because a purchase in an
    // earlier case would otherwise leave the skin owned.
    d().listBodyUnlocked.assign(6, false);
    d().listBodyUnlocked[0] = true;
    d().currentBodyId = 0;
    d().coin = d().diamond = 0;
    (c.currency == Currency::Coin ? d().coin : d().diamond) = c.balance;
    // A running gift-coin period must not touch spending.
    dm.giftCoinTimestamp = Clock::NowSeconds() + 100;
    // One short of the price, 399 of 400, buys nothing and leaves the balance alone. With 1000,
    // exactly 600 remain.
    EXPECT_EQ(shop::BuyWithCurrency(dm, SkinType::Body, *c.skin, c.currency), c.bought) << c.balance;
    EXPECT_EQ(c.currency == Currency::Coin ? d().coin : d().diamond, c.left) << c.balance;
    EXPECT_EQ(shop::IsOwned(d(), SkinType::Body, c.skin->id), c.bought);
    // A purchase also puts the skin on, while a refused one leaves skin 0 worn.
    EXPECT_EQ(d().currentBodyId, c.bought ? c.skin->id : 0);
  }
}

// ------------------------------------------------------------------ daily reward

std::vector<WeeklyRewardData> TwoWeeks() {
  // Amounts differ by week and day, so a wrong table or day shows up in the sum paid. The first
  // week pays 100 to 105 coins and then 106 diamonds, the second 200 to 205 and then 206.
  std::vector<WeeklyRewardData> t(2);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 7; ++i)
      t[w].rewardDatas[i] = {i + 1, i == 6 ? DailyRewardType::Diamond : DailyRewardType::Coin, (w + 1) * 100 + i};
  return t;
}

TEST_F(RewardRules, DailyCycleMovesOneDayPerClaimedDayAndCyclesTables) {
  const auto tables = TwoWeeks();
  const int day0 = GameHelper::GetDayNow();
  // Claim on days 0..7, skipping three calendar days between claims 2 and 3.
  int today = day0;
  // Fifteen claims go through both tables and start again: claim 13 is the last day of the second
  // week, and claim 14 is back at the first day of the first.
  for (int claim = 0; claim < 15; ++claim) {
    daily::View v = daily::Open(d(), today, tables);
    EXPECT_EQ(v.dayIndex, claim % 7) << claim;
    EXPECT_EQ(v.table, &tables[(claim / 7) % 2]) << claim;
    EXPECT_FALSE(v.claimed);
    // Balances grow from claim to claim, so they are noted here and only the difference is
    // compared.
    const int coins = d().coin, diamonds = d().diamond;
    const auto c = daily::ClaimToday(dm, v, 1);
    ASSERT_TRUE(c.paid);
    const int expect = tables[(claim / 7) % 2].rewardDatas[claim % 7].amount;
    EXPECT_EQ(claim % 7 == 6 ? d().diamond - diamonds : d().coin - coins, expect) << claim;
    // The id counts from 1 and includes the claim just made: the first claim gives "day_1".
    EXPECT_EQ(daily::GiftId(d()), "day_" + std::to_string(claim + 1));
    // Reopening the same day shows the claimed state and a second claim is ignored.
    v = daily::Open(d(), today, tables);
    EXPECT_TRUE(v.claimed);
    EXPECT_EQ(v.dayIndex, claim % 7);
    EXPECT_FALSE(daily::ClaimToday(dm, v, 2).paid);
    // After claim 2 the calendar jumps three days, yet claim 3 still expects index 3. Missed days
    // neither reset nor advance the cycle.
    today += claim == 2 ? 3 : 1;
  }
  // Claiming alone does not raise the counter; Open does so when it runs on a later day and finds
  // the previous one claimed.
  EXPECT_EQ(d().totalDailyRewardCollected, 14);  // the 15th claim moves on at the next opening
}

// Two openings four days apart with no claim between them leave the cycle at its first day. The
// last-opened day still moves forward, so that field can't serve as a measure of progress.
TEST_F(RewardRules, DailyUnclaimedDaysDoNotMoveTheCycle) {
  const auto tables = TwoWeeks();
  const int day0 = GameHelper::GetDayNow();
  daily::Open(d(), day0, tables);
  daily::View v = daily::Open(d(), day0 + 4, tables);
  EXPECT_EQ(v.dayIndex, 0);
  EXPECT_EQ(d().totalDailyRewardCollected, 0);
  EXPECT_EQ(d().timeLastOpenDailyReward, day0 + 4);
}

TEST_F(RewardRules, DailyClaimMultipliersAndGiftCoin) {
  const auto tables = TwoWeeks();
  // The claim multiplier and the gift period multiply each other, but the gift applies to coins
  // only. 100 coins at 2 with a gift give 400, while 106 diamonds at 2 give 212 with the gift
  // running.
  struct Case {
    int multiplier;
    bool gift;
    int day;  // 0 coin, 6 diamond
    int coin, diamond;
  } cases[] = {{1, false, 0, 100, 0}, {2, false, 0, 200, 0}, {2, true, 0, 400, 0},
               {1, true, 0, 200, 0},  {2, true, 6, 0, 212},  {1, false, 6, 0, 106}};
  for (const Case& c : cases) {
    d().coin = d().diamond = 0;
    // The flag has to be cleared for each case: all openings fall on the same day, and a day
    // already claimed pays nothing.
    d().isTodayDailyCollected = false;
    d().totalDailyRewardCollected = c.day;
    dm.giftCoinTimestamp = Clock::NowSeconds() + (c.gift ? 100 : -100);
    const daily::View v = daily::Open(d(), GameHelper::GetDayNow(), tables);
    ASSERT_TRUE(daily::ClaimToday(dm, v, c.multiplier).paid);
    EXPECT_EQ(d().coin, c.coin) << c.multiplier << c.gift << c.day;
    EXPECT_EQ(d().diamond, c.diamond) << c.multiplier << c.gift << c.day;
  }
}

TEST(DailyDayDone, DoneDaysAndTodaysClaimedEntry) {
  // `day` counts from 1 and `dayIndex` from 0. With index 1, day 1 is already done, day 2 is done
  // only once claimed, and day 3 is still ahead.
  struct Case {
    int day, dayIndex;
    bool claimed, done;
  } cases[] = {{1, 0, false, false}, {1, 0, true, true},   {1, 1, false, true}, {2, 1, true, true},
               {3, 1, true, false},  {7, 6, false, false}, {7, 6, true, true},  {5, 6, false, true}};
  for (const Case& c : cases)
    EXPECT_EQ(daily::DayDone({c.day, DailyRewardType::Coin, 1}, c.dayIndex, c.claimed), c.done)
        << c.day << " " << c.dayIndex << " " << c.claimed;
}

TEST(DailyTables, ParseRejectsMalformedWeeks) {
  std::string why;
  nlohmann::json week = nlohmann::json::object();
  week["rewardDatas"] = nlohmann::json::array();
  // Builds one valid week with days 1 to 7 in order. The cases below each spoil a copy of it in a
  // single place.
  for (int i = 1; i <= 7; ++i) week["rewardDatas"].push_back({{"day", i}, {"type", 0}, {"amount", 10 * i}});
  EXPECT_EQ(daily::ParseTables(nlohmann::json::array({week, week}), why).size(), 2u) << why;
  // Returns true only if the edited week yields no tables and a reason was given. A silent
  // rejection would fail the test.
  const auto broken = [&](auto edit) {
    nlohmann::json w = week;
    edit(w);
    std::string reason;
    const bool rejected = daily::ParseTables(nlohmann::json::array({w}), reason).empty() && !reason.empty();
    return rejected;
  };
  EXPECT_TRUE(broken([](nlohmann::json& w) { w["rewardDatas"].erase(0); }));
  EXPECT_TRUE(broken([](nlohmann::json& w) { w["rewardDatas"][2]["day"] = 5; }));
  EXPECT_TRUE(broken([](nlohmann::json& w) { w["rewardDatas"][2]["type"] = 6; }));
  EXPECT_TRUE(broken([](nlohmann::json& w) { w["rewardDatas"][2]["amount"] = -1; }));
  EXPECT_TRUE(broken([](nlohmann::json& w) { w["rewardDatas"][2]["amount"] = "ten"; }));
  EXPECT_TRUE(daily::ParseTables(nlohmann::json::array(), why).empty());
}

// ------------------------------------------------------------------ lucky spin

TEST_F(RewardRules, SpinWedgesTakeTheFirstUnownedSpinSkin) {
  // The wheel has six wedges: the skin, two diamond wedges, then these coin amounts in the given
  // order, starting at index 3.
  const std::vector<int> coins = {50, 100, 200};
  auto w = spin::Wedges(dm.bodyData, d().listBodyUnlocked, coins);
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0], (SpinPiece{SpinRewardType::StickColor, 0, 4, "body_04"}));
  EXPECT_EQ(w[1], (SpinPiece{SpinRewardType::Diamond, 5, -1, {}}));
  EXPECT_EQ(w[2], (SpinPiece{SpinRewardType::Diamond, 10, -1, {}}));
  for (size_t i = 0; i < coins.size(); ++i) EXPECT_EQ(w[3 + i], (SpinPiece{SpinRewardType::Coin, coins[i], -1, {}}));
  // Winning the skin wedge moves it to the next Spin skin, then to 10 diamonds.
  ASSERT_TRUE(spin::Pay(dm, w[0]));
  EXPECT_TRUE(shop::IsOwned(d(), SkinType::Body, 4));
  // The wedges reflect ownership at the time of the call, so they are built again after each
  // payment. With skins 4 and 5 both owned, no Spin skin is left for wedge 0.
  w = spin::Wedges(dm.bodyData, d().listBodyUnlocked, coins);
  EXPECT_EQ(w[0].skinId, 5);
  ASSERT_TRUE(spin::Pay(dm, w[0]));
  w = spin::Wedges(dm.bodyData, d().listBodyUnlocked, coins);
  EXPECT_EQ(w[0], (SpinPiece{SpinRewardType::Diamond, 10, -1, {}}));
}

TEST_F(RewardRules, SpinPaysWithGiftCoinDoublingCoinsOnly) {
  struct Case {
    SpinPiece piece;
    bool gift;
    int coin, diamond;
  } cases[] = {{{SpinRewardType::Coin, 100, -1, {}}, false, 100, 0},
               {{SpinRewardType::Coin, 100, -1, {}}, true, 200, 0},
               {{SpinRewardType::Diamond, 10, -1, {}}, true, 0, 10}};
  for (const Case& c : cases) {
    d().coin = d().diamond = 0;
    // An end one second in the past counts as not running, so Extend starts a new period that
    // lasts until 300 s from now. Zero means no gift period.
    dm.giftCoinTimestamp = c.gift ? gift::Extend(Clock::NowSeconds() - 1, Clock::NowSeconds()) : 0;
    ASSERT_TRUE(spin::Pay(dm, c.piece));
    EXPECT_EQ(d().coin, c.coin);
    EXPECT_EQ(d().diamond, c.diamond);
  }
  // A reward type outside the enum is refused with false.
  EXPECT_FALSE(spin::Pay(dm, {static_cast<SpinRewardType>(5), 1, -1, {}}));
}

TEST(SpinWheel, TargetAngleBringsWedgeKToTheTopAndEveryWedgeIsEquallyLikely) {
  // Five turns are 1800 degrees, and wedge k stops k*360/n short of that: wedge 3 of 8 gives 1800
  // - 135 = 1665. With no wedges the result is 0, with no division by n.
  EXPECT_FLOAT_EQ(spin::TargetAngle(5, 0, 8), 1800);
  EXPECT_FLOAT_EQ(spin::TargetAngle(5, 3, 8), 1800 - 135);
  EXPECT_FLOAT_EQ(spin::TargetAngle(5, 2, 0), 0);
  // Wedge k drawn at k*360/n ends at a whole number of turns.
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(std::fmod(spin::TargetAngle(5, k, 8) + k * 45.0f, 360.0f), 0, 1e-3);
  // The fixed seed makes the counts repeatable. 8000 draws over 8 wedges average 1000 each, and
  // 150 is about five standard deviations. Range must leave out its upper bound, since 8 would
  // index past `hits`.
  Random r(7);
  std::vector<int> hits(8);
  for (int i = 0; i < 8000; ++i) ++hits[static_cast<size_t>(r.Range(0, 8))];
  for (int h : hits) EXPECT_NEAR(h, 1000, 150);
}

// The first argument is the reset time and the second is now. The comparison is strict, so at the
// exact reset second the spin is not yet free.
TEST(SpinFree, AvailableOnlyOnceTheResetHasPassed) {
  EXPECT_TRUE(spin::FreeSpinAvailable(99, 100));
  EXPECT_FALSE(spin::FreeSpinAvailable(100, 100));
  EXPECT_FALSE(spin::FreeSpinAvailable(100 + spin::kFreeSpinSeconds, 100));
}

// ------------------------------------------------------------------ gift coin and countdowns

TEST(GiftCoin, EachAdvertisementAddsFiveMinutesToTheRunningPeriod) {
  const double now = 1000;
  EXPECT_DOUBLE_EQ(gift::Extend(0, now), now + 300);          // none running
  EXPECT_DOUBLE_EQ(gift::Extend(now, now), now + 300);        // ends right now: not running
  EXPECT_DOUBLE_EQ(gift::Extend(now + 120, now), now + 420);  // 2 minutes left become 7
  // The first call finds nothing running and starts at `now`; the other twelve add to the end
  // already set. 13 * 300 s is 1:05:00, so one second less reads 01:04:59.
  double end = 0;
  for (int i = 0; i < 13; ++i) end = gift::Extend(end, now);
  EXPECT_DOUBLE_EQ(end - now, 13 * 300);
  EXPECT_EQ(FormatCountdown(end - now - 1, true), "01:04:59");
}

TEST(Countdown, FormatsMinutesSecondsAndHours) {
  // Fractions are cut off, not rounded, and negative times show as zero. Hours appear only when
  // asked for and from 3600 s on. Without them they are dropped, not turned into minutes: 3661 s
  // reads 01:01.
  struct Case {
    double left;
    bool hours;
    const char* text;
  } cases[] = {{1800, false, "30:00"}, {1799.9, false, "29:59"}, {299.5, true, "04:59"},
               {0.4, true, "00:00"},   {-5, false, "00:00"},     {3600, true, "01:00:00"},
               {3599, true, "59:59"},  {3661, false, "01:01"},   {7325, true, "02:02:05"}};
  for (const Case& c : cases) EXPECT_EQ(FormatCountdown(c.left, c.hours), c.text) << c.left;
}

}  // namespace
}  // namespace tb
