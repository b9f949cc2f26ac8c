// The shop, daily-reward, lucky-spin and gift-coin popups on a real home screen
// built from the shipped layouts, driven through their buttons.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/Trace.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameHelper.h"
#include "game/shop/ButtonGiftCoin.h"
#include "game/shop/PopupDailyReward.h"
#include "game/shop/PopupLuckySpin.h"
#include "game/shop/PopupShop.h"
#include "game/ui/FormHome.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "tests/foundation/TestSupport.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

// Each test gets its own store, save data and home screen. The clock is set by hand and the skin
// table is fixed, so expected prices, page counts and countdowns can be worked out from SetUp
// alone.
class ShopPopups : public UiFixture {
 protected:
  // Order matters here: the skin tables are filled before LoadData, and the home screen is built
  // only once the data reports itself loaded. The errors list is printed only through its first
  // entry.
  void SetUp() override {
    UiFixture::SetUp();
    Clock::Set(static_cast<double>(*Clock::Parse("2026-05-01 12:00:00")));
    Clock::UseGameTime(true);
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadUiContent(AssetsDir(), errors)) << (errors.empty() ? "" : errors.front());
    Node* managers = CreateNode("Managers");
    dm = managers->AddComponent<DataManager>(store);
    dm->bodyData.type = SkinType::Body;
    // Ids equal list positions, which is why the tests can use a skin id as an index into
    // listBodyUnlocked. Skins 4 and 6 are the two Spin ones that the lucky-spin test expects on
    // its skin wedge.
    dm->bodyData.skinDatas = {{0, "body_00", 0, PaymentMethod::Coin, Color::Hex(0x3FA9F5), "a"},
                              {1, "body_01", 400, PaymentMethod::Coin, Color::Hex(0xFF595E), "b"},
                              {2, "body_02", 25, PaymentMethod::Diamond, Color::Hex(0x8AC926), "c"},
                              {3, "body_03", 0, PaymentMethod::WatchAds, Color::Hex(0x1982C4), "d"},
                              {4, "body_04", 0, PaymentMethod::Spin, Color::Hex(0xFFCA3A), "e"},
                              {5, "body_05", 900, PaymentMethod::Coin, Color::Hex(0x6A4C93), "f"},
                              {6, "body_06", 0, PaymentMethod::Spin, Color::Hex(0xFF70A6), "g"}};
    dm->headData.skinDatas.resize(1);
    dm->setData.skinDatas.resize(1);
    dm->weaponData.type = SkinType::Weapon;
    dm->weaponData.skinDatas = {{0, "weapon_00", 0, PaymentMethod::Coin, Color::White(), "w"}};
    dm->LoadData();
    ASSERT_TRUE(dm->isLoaded);
    manager = BuildScreen(ui::Scene::Home);
    Seconds(1.5f);
  }
  // Trace and Clock are global state, so both are put back here; otherwise kept events and the
  // fixed time would carry over into the next test.
  void TearDown() override {
    Trace::KeepInMemory(false);
    Trace::ClearKept();
    Clock::ResetToSystem();
    UiFixture::TearDown();
  }
  // Adding 0.5 rounds to the nearest whole frame: a quotient of 35.9999 gives 36 frames, where
  // plain truncation would give 35. Meant for positive times.
  static void Seconds(float s) { Frame(static_cast<int>(s / kDt + 0.5f)); }
  // Calls the button component directly, without a pointer position, then runs one frame so that
  // the result can be checked at once. A failed ASSERT leaves only this helper: the calling test
  // records the failure and carries on.
  static void Click(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    ASSERT_NE(n, nullptr) << path;
    auto* b = n->GetComponent<Button>();
    ASSERT_NE(b, nullptr) << path;
    b->Click();
    Frame();
  }
  // A null root or an unknown path reads as hidden, so a false result alone does not prove that
  // the node exists. Keep paths in EXPECT_FALSE checks in step with the layout.
  static bool Shown(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n && n->activeInHierarchy();
  }
  // The placeholder makes a missing node or Text show up as a readable mismatch instead of a null
  // dereference.
  static std::string TextOf(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    auto* t = n ? n->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  // Counts from the start of the test, because SetUp clears the kept records.
  int Events(const std::string& name) const {
    int c = 0;
    for (const auto& e : Trace::Kept())
      if (e["event"] == name) ++c;
    return c;
  }
  // Valid only after LoadData in SetUp. The reference is to the live save data, so a test can set
  // a balance through it as well as read one.
  Data& d() { return *dm->dataSaved; }
  tb::testing::MapStore store;
  DataManager* dm = nullptr;
  UIManager* manager = nullptr;
};

TEST_F(ShopPopups, ShopPagesButtonsBuyingAndPreview) {
  // One balance serves two cases: it is below the 900 of skin 5 and equal to the 400 of skin 1.
  // The refused purchase therefore has to come before the successful one, which empties it.
  d().coin = 400;
  auto* shop = static_cast<PopupShop*>(manager->ShowPopup(ui::PopupType::Shop));
  ASSERT_NE(shop, nullptr);
  Seconds(1);
  Node* root = shop->node();
  // Seven skins: pages of 3, 3 and 1, one dot each.
  ASSERT_EQ(shop->itemGroups.size(), 3u);
  EXPECT_EQ(shop->paginationDots.size(), 3u);
  EXPECT_TRUE(Shown(root, "ShopPanel/Dots/Dot0/Dot/On"));
  EXPECT_FALSE(Shown(root, "ShopPanel/Dots/Dot1/Dot/On"));
  EXPECT_EQ(shop->scrollView->pageCount(), 3);
  // The last page holds only skin 6, so its other two cells must be hidden rather than left
  // showing stale items.
  EXPECT_TRUE(Shown(root, "ShopPanel/Pages/Content/Page2/Item0"));
  EXPECT_FALSE(Shown(root, "ShopPanel/Pages/Content/Page2/Item1"));
  EXPECT_FALSE(Shown(root, "ShopPanel/Pages/Content/Page2/Item2"));
  // One button per item, by ownership and payment method.
  const std::pair<const char*, const char*> buttons[] = {{"ShopPanel/Pages/Content/Page0/Item0", "ButtonRemove"},
                                                         {"ShopPanel/Pages/Content/Page0/Item1", "ButtonBuyCoin"},
                                                         {"ShopPanel/Pages/Content/Page0/Item2", "ButtonBuyDiamond"},
                                                         {"ShopPanel/Pages/Content/Page1/Item0", "ButtonWatchAds"},
                                                         {"ShopPanel/Pages/Content/Page1/Item1", "ButtonSpin"},
                                                         {"ShopPanel/Pages/Content/Page1/Item2", "ButtonBuyCoin"}};
  // All six buttons are checked on each item, so a second visible button fails as surely as a
  // missing one. The skin id is page x 3 + item: Page1/Item2 is skin 5, sold for coins.
  for (const auto& [item, button] : buttons)
    for (const char* b :
         {"ButtonRemove", "ButtonUse", "ButtonBuyCoin", "ButtonBuyDiamond", "ButtonWatchAds", "ButtonSpin"})
      EXPECT_EQ(Shown(root, std::string(item) + "/" + b), std::string(b) == button) << item << " " << b;
  EXPECT_EQ(TextOf(root, "ShopPanel/Pages/Content/Page0/Item1/ButtonBuyCoin/Label"), "400");
  // Every icon is a picture made from the rigs.
  auto* icon = root->Find("ShopPanel/Pages/Content/Page0/Item1/ButtonIcon/Icon")->GetComponent<Image>();
  EXPECT_EQ(icon->spriteName, "skinfig_body_1");
  // White leaves the picture's own colours untinted.
  EXPECT_EQ(icon->color, Color::White());

  // 400 coins short of 900: the message floats up and nothing is bought.
  Click(root, "ShopPanel/Pages/Content/Page1/Item2/ButtonBuyCoin");
  EXPECT_TRUE(Shown(root, "ShopPanel/Pages/Content/Page1/Item2/NotEnough"));
  EXPECT_EQ(TextOf(root, "ShopPanel/Pages/Content/Page1/Item2/NotEnough"), "Not enough coin");
  EXPECT_EQ(d().coin, 400);
  // The message must also go away by itself; nothing is clicked in between.
  Seconds(1.2f);
  EXPECT_FALSE(Shown(root, "ShopPanel/Pages/Content/Page1/Item2/NotEnough"));

  // Exactly the price: bought, worn, 0 left.
  Click(root, "ShopPanel/Pages/Content/Page0/Item1/ButtonBuyCoin");
  EXPECT_EQ(d().coin, 0);
  EXPECT_TRUE(d().listBodyUnlocked[1]);
  EXPECT_EQ(d().currentBodyId, 1);
  ASSERT_TRUE(HomePlayer::Exists());
  EXPECT_EQ(HomePlayer::instance->currentSkinId, 1);
  // Wearing skin 1 changes two items: its own button becomes Remove, and the formerly worn skin 0
  // goes from Remove to Use.
  EXPECT_TRUE(Shown(root, "ShopPanel/Pages/Content/Page0/Item1/ButtonRemove"));
  EXPECT_TRUE(Shown(root, "ShopPanel/Pages/Content/Page0/Item0/ButtonUse"));

  // A preview by the icon is dropped when the shop closes.
  Click(root, "ShopPanel/Pages/Content/Page0/Item2/ButtonIcon");
  // Skin 2 has not been bought, so the preview touches only the figure on the home screen. The
  // saved body id is still 1 when checked after closing.
  EXPECT_EQ(HomePlayer::instance->currentSkinId, 2);
  Click(root, "ButtonBack");
  // Closing takes time, so the node is expected to be inactive only after this wait.
  Seconds(0.6f);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_EQ(HomePlayer::instance->currentSkinId, 1);
  EXPECT_EQ(d().currentBodyId, 1);
}

TEST_F(ShopPopups, ShopTabsSwitchListsAndTheWatchAdButtonOwns) {
  auto* shop = static_cast<PopupShop*>(manager->ShowPopup(ui::PopupType::Shop));
  Seconds(1);
  Node* root = shop->node();
  Click(root, "ShopPanel/Pages/Content/Page1/Item0/ButtonWatchAds");  // the facade counts the advertisement as watched
  EXPECT_TRUE(d().listBodyUnlocked[3]);
  EXPECT_EQ(d().currentBodyId, 3);
  // The save data names the button behind the advertisement; the gift-coin test finds a different
  // name in the same field.
  EXPECT_EQ(d().rewardAdsButtonName, "shop_body");
  Click(root, "ShopPanel/Tabs/ButtonWeapon");
  // Together with the frame inside Click, three frames pass before the new list is read.
  Frame(2);
  EXPECT_EQ(shop->currentType, SkinType::Weapon);
  // One weapon needs one page, so the groups must shrink from the three used for bodies.
  EXPECT_EQ(shop->itemGroups.size(), 1u);
  EXPECT_TRUE(Shown(root, "ShopPanel/Pages/Content/Page0/Item0/ButtonRemove"));
  EXPECT_FALSE(Shown(root, "ShopPanel/Pages/Content/Page0/Item1"));
  // The Spin button hands over to the wheel.
  Click(root, "ShopPanel/Tabs/ButtonBody");
  Frame(2);
  Click(root, "ShopPanel/Pages/Content/Page1/Item1/ButtonSpin");
  Seconds(0.6f);
  EXPECT_FALSE(root->activeSelf());
  // The cache is indexed by popup type. The entry is asserted first because the next line
  // dereferences it.
  ASSERT_TRUE(manager->listPopupCache[static_cast<size_t>(ui::PopupType::LuckySpin)]);
  EXPECT_TRUE(manager->listPopupCache[static_cast<size_t>(ui::PopupType::LuckySpin)]->isShowing);
}

TEST_F(ShopPopups, DailyRewardClaimsOncePerDayAndDoublesWithAnAdvertisement) {
  auto* popup = static_cast<PopupDailyReward*>(manager->ShowPopup(ui::PopupType::DailyReward));
  ASSERT_NE(popup, nullptr);
  // Two days are needed because the test goes on to the second one.
  ASSERT_GE(popup->allRewardData.size(), 2u);
  Seconds(1);
  Node* root = popup->node();
  // The reward must be coins, since the checks below compare the coin balance. That balance starts
  // at zero, so an amount of 100 would have to leave exactly 200.
  const DailyRewardData first = popup->allRewardData[0].rewardDatas[0];
  ASSERT_EQ(first.type, DailyRewardType::Coin);
  EXPECT_TRUE(Shown(root, "Panel/ButtonClaimAds"));
  EXPECT_FALSE(Shown(root, "Panel/Claimed"));
  EXPECT_FALSE(Shown(root, "Panel/Days/Day1/Card/Check"));
  Click(root, "Panel/ButtonClaimAds");
  EXPECT_EQ(d().coin, first.amount * 2);
  EXPECT_TRUE(Shown(root, "Panel/Claimed"));
  EXPECT_FALSE(Shown(root, "Panel/ButtonClaim"));
  EXPECT_TRUE(Shown(root, "Panel/Days/Day1/Card/Check"));
  EXPECT_EQ(Events("analytics"), 1);
  // The claim button is hidden by now, so the handler is called directly: the once-a-day rule has
  // to hold there and not just in what the panel shows.
  popup->ButtonClaim();  // a second claim the same day is ignored
  EXPECT_EQ(d().coin, first.amount * 2);
  popup->Close();
  Seconds(0.5f);
  // The next day moves the cycle on by one.
  Clock::Set(Clock::NowSeconds() + 86400);
  // The checks below go through the popup and root taken earlier, so they rely on ShowPopup
  // bringing back the same popup.
  manager->ShowPopup(ui::PopupType::DailyReward);
  Seconds(1);
  // dayIndex counts from 0 while the nodes count from 1: index 1 is Day2, the day still open, and
  // Day1 keeps its check mark.
  EXPECT_EQ(popup->view.dayIndex, 1);
  EXPECT_TRUE(Shown(root, "Panel/ButtonClaim"));
  EXPECT_TRUE(Shown(root, "Panel/Days/Day1/Card/Check"));
  EXPECT_FALSE(Shown(root, "Panel/Days/Day2/Card/Check"));
}

TEST_F(ShopPopups, LuckySpinFreeSpinCountdownPayoutAndSkinPanel) {
  auto* spin = static_cast<PopupLuckySpin*>(manager->ShowPopup(ui::PopupType::LuckySpin));
  ASSERT_NE(spin, nullptr);
  Seconds(1);
  Node* root = spin->node();
  ASSERT_EQ(spin->pieces.size(), 3 + spin->coinRewardAmounts.size());
  int skinWedges = 0;
  // Each comparison adds 1 when true, so the sum is the number of skin wedges.
  for (auto& p : spin->pieces) skinWedges += p->piece.type == SpinRewardType::StickColor;
  EXPECT_EQ(skinWedges, 1);
  EXPECT_TRUE(Shown(root, "Panel/ButtonSpinFree"));

  // Taken before the spin, so the differences below are the prize alone.
  const int coins = d().coin, diamonds = d().diamond;
  Click(root, "Panel/ButtonSpinFree");
  EXPECT_TRUE(spin->isSpinning);
  EXPECT_TRUE(manager->isBlockInput);
  EXPECT_FALSE(Shown(root, "Panel/ButtonSpinFree"));
  Seconds(0.5f);
  // Half a second into a thirty-minute wait leaves a little over 29:59, and the label drops the
  // fraction.
  EXPECT_EQ(TextOf(root, "Panel/ButtonSpinDisable/Time"), "29:59");
  Seconds(spin->duration + 0.5f);
  // Checked before lastPrize is used as an index.
  ASSERT_GE(spin->lastPrize, 0);
  // The wheel stopped with the drawn wedge under the pointer.
  const float z = spin->circleTransform->localEulerAngles().z;
  // Wedges are spaced evenly, so the wheel's angle has to cancel the wedge's own. With 8 pieces,
  // wedge 2 sits at 90 degrees; a wheel stopped at 270 gives 360, which fmod turns into 0.
  const float slot = static_cast<float>(spin->lastPrize) * 360.0f / static_cast<float>(spin->pieces.size());
  EXPECT_NEAR(std::fmod(z + slot, 360.0f), 0, 0.5f);
  // A copy, because collecting a skin can put another prize on this wedge before the last
  // comparison.
  const SpinPiece prize = spin->pieces[static_cast<size_t>(spin->lastPrize)]->piece;
  // The draw is random, so any of the three kinds may come up, and each has its own check.
  if (prize.type == SpinRewardType::Coin) {
    EXPECT_EQ(d().coin - coins, prize.amount);
  }
  if (prize.type == SpinRewardType::Diamond) {
    EXPECT_EQ(d().diamond - diamonds, prize.amount);
  }
  if (prize.type == SpinRewardType::StickColor) {
    EXPECT_TRUE(Shown(root, "RewardSkin"));
    Seconds(1.2f);
    Click(root, "RewardSkin/Card/ButtonCollect");
    EXPECT_EQ(d().currentBodyId, prize.skinId);
  }
  Seconds(1);
  EXPECT_FALSE(manager->isBlockInput);
  EXPECT_FALSE(spin->isSpinning);

  // Advertisement spins until the skin wedge comes up: owned at once, worn on collect, and the
  // next Spin-only skin takes the wedge.
  int expect = -1;
  // Read now rather than assumed to be 4: if the free spin has just won skin 4, the wedge already
  // carries 6.
  for (auto& p : spin->pieces)
    if (p->piece.type == SpinRewardType::StickColor) expect = p->piece.skinId;
  ASSERT_TRUE(expect == 4 || expect == 6) << expect;
  int won = -1;
  // The limit keeps an unlucky or broken draw from looping forever. If the skin never comes up,
  // won stays -1 and the ASSERT after the loop fails.
  for (int tries = 0; tries < 200 && won < 0; ++tries) {
    Click(root, "Panel/ButtonSpinAds");
    Seconds(spin->duration + 0.2f);
    const SpinPiece p = spin->pieces[static_cast<size_t>(spin->lastPrize)]->piece;
    if (p.type == SpinRewardType::StickColor) {
      won = p.skinId;
      EXPECT_TRUE(d().listBodyUnlocked[static_cast<size_t>(won)]);
      // Winning unlocks the skin, but it is not worn until the collect button is pressed.
      EXPECT_NE(d().currentBodyId, won);
      Seconds(1.2f);
      Click(root, "RewardSkin/Card/ButtonCollect");
    }
    Seconds(1);
  }
  ASSERT_EQ(won, expect);
  EXPECT_FALSE(Shown(root, "RewardSkin"));
  EXPECT_EQ(d().currentBodyId, won);
  EXPECT_EQ(HomePlayer::instance->currentSkinId, won);
  int next = -1;
  for (auto& p : spin->pieces)
    if (p->piece.type == SpinRewardType::StickColor) next = p->piece.skinId;
  // After winning 4, skin 6 is next. A win of 6 means the free spin had already given 4, so no
  // skin wedge is found and next keeps its -1.
  EXPECT_EQ(next, won == 4 ? 6 : -1);  // with both owned the wedge is 10 diamonds
}

TEST_F(ShopPopups, GiftCoinButtonStartsAndExtendsThePeriod) {
  // The gift button is part of the home form, so it is looked up there and not opened through
  // ShowPopup.
  Node* gift = manager->form->node()->Find("GiftCoin");
  ASSERT_NE(gift, nullptr);
  EXPECT_TRUE(Shown(gift, "ButtonGiftCoin/Badge/NoBonus"));
  EXPECT_FALSE(Shown(gift, "ButtonGiftCoin/Badge/Time"));
  Click(gift, "ButtonGiftCoin");
  EXPECT_TRUE(Shown(gift, "PopupGiftCoin"));
  Click(gift, "PopupGiftCoin/Panel/ButtonClaim");
  Seconds(0.5f);
  EXPECT_FALSE(Shown(gift, "PopupGiftCoin"));
  EXPECT_TRUE(Shown(gift, "ButtonGiftCoin/Badge/Time"));
  EXPECT_EQ(TextOf(gift, "ButtonGiftCoin/Badge/Time"), "04:59");
  EXPECT_EQ(d().rewardAdsButtonName, "home_bonus_coin");
  dm->ChangeCurrency(Currency::Coin, 100);
  // The claim itself paid nothing: from a zero balance, 100 coins are doubled to 200 while the
  // period runs.
  EXPECT_EQ(d().coin, 200);
  // Claims made during a running period add to it instead of restarting it.
  for (int i = 0; i < 12; ++i) {
    Click(gift, "ButtonGiftCoin");
    Click(gift, "PopupGiftCoin/Panel/ButtonClaim");
  }
  Frame();
  // 65 minutes less the few moments already played reads 01:04 and some seconds; only the first
  // six characters are compared, so the exact seconds do not matter.
  EXPECT_EQ(TextOf(gift, "ButtonGiftCoin/Badge/Time").substr(0, 6), "01:04:");  // 13 x 5 minutes
  // Three hours is well past the 65 minutes, so the period must have run out.
  Clock::Set(Clock::NowSeconds() + 3 * 3600);
  Frame(2);
  EXPECT_TRUE(Shown(gift, "ButtonGiftCoin/Badge/NoBonus"));
}

}  // namespace
}  // namespace tb
