// Currency counters and flying reward icons: counting up and down with their
// tint and pulse, burst timings, pool sizes, scaled icons reused at scale 1,
// and flights cut short by a screen change still paying.
#include <gtest/gtest.h>

#include <memory>

#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/DataManager.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/FlyRewardSpawner.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

// Drives coin counters and flying reward icons one frame at a time and reads back their text,
// scale, colour and callbacks. A counter test writes the new balance to the saved data first and
// then calls ChangeAmount, which is passed a duration but no amount. A spawner test starts
// flights, steps frames and looks at the spawner's child nodes and pool sizes. Tweens outlive a
// single test, so they are cleared on both sides of it to keep one test's motion out of the next.
class RewardsUi : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    tween::Clear();
    store = SettingsStore::InMemory();
    data = CreateNode("Data")->AddComponent<DataManager>(*store);
    data->LoadData();
    canvas = CreateNode("Canvas")->AddComponent<Canvas>();
  }
  void TearDown() override {
    tween::Clear();
    UiFixture::TearDown();
  }
  // The references are set before the frame runs, because Start needs them to show the balance. A
  // test that wants a known starting number has to save it before calling this.
  CoinUI* MakeCounter() {
    Node* n = CreateUiNode("CoinUI", canvas->node());
    Node* icon = CreateUiNode("Icon", n);
    Node* label = CreateUiNode("Amount", n);
    auto* c = n->AddComponent<CoinUI>();
    c->iconTransform = Ref<Node>(icon);
    c->amountTMP = Ref<Text>(label->AddComponent<Text>());
    Frame();  // Start shows the balance
    return c;
  }
  FlyRewardSpawner* MakeSpawner() {
    Node* n = CreateUiNode("Spawner", canvas->node());
    return n->AddComponent<FlyRewardSpawner>();
  }
  // Adding 0.5 rounds to the nearest frame, so a product a hair under a whole number does not lose
  // one: 0.3 s is 18 frames.
  static void Seconds(float s) { Frame(static_cast<int>(s * 60 + 0.5f)); }
  std::unique_ptr<SettingsStore> store;
  DataManager* data = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(RewardsUi, CountersCountUpGreenWithAPulseAndDownRedWithout) {
  data->dataSaved->coin = 100;
  CoinUI* c = MakeCounter();
  EXPECT_EQ(c->amountTMP->text, "100");
  const Color rest = c->amountTMP->color;

  data->dataSaved->coin = 160;
  c->ChangeAmount(0.8f, true);
  Seconds(0.3f);
  const int mid = c->CurrentAmount();
  EXPECT_GT(mid, 100);
  EXPECT_LT(mid, 160);
  EXPECT_GT(c->iconTransform->localScale().x, 1.05f) << "a rise pulses the icon";
  EXPECT_GT(c->amountTMP->color.g - c->amountTMP->color.r, 0.2f) << "and tints the number green";
  // 0.3 s plus 0.6 s is 0.9 s, past the 0.8 s count, so the number, scale and tint must all be at
  // rest.
  Seconds(0.6f);
  EXPECT_EQ(c->amountTMP->text, "160");
  EXPECT_NEAR(c->iconTransform->localScale().x, 1, 1e-3f) << "the default curve returns";
  EXPECT_NEAR(c->amountTMP->color.r, rest.r, 1e-3f);

  data->dataSaved->coin = 100;
  c->ChangeAmount(0.8f, true);
  Seconds(0.3f);
  EXPECT_GT(c->CurrentAmount(), 100);
  EXPECT_LT(c->CurrentAmount(), 160);
  EXPECT_NEAR(c->iconTransform->localScale().x, 1, 1e-3f) << "a fall never pulses";
  EXPECT_GT(c->amountTMP->color.r - c->amountTMP->color.g, 0.2f) << "it tints red";
  Seconds(0.6f);
  EXPECT_EQ(c->amountTMP->text, "100");
}

TEST_F(RewardsUi, AZeroTimeUpdateIsAtOnceAndQuickUpdatesEndOnTheLastBalance) {
  CoinUI* c = MakeCounter();
  data->dataSaved->coin = 70;
  // No frame runs before the check, so a zero duration has to write the text inside the call
  // itself.
  c->ChangeAmount(0, true);
  EXPECT_EQ(c->amountTMP->text, "70");
  data->dataSaved->coin = 500;
  c->ChangeAmount(0.5f, true);
  // The second change arrives 6 frames into a 30-frame count towards 500. The 0.7 s wait outlasts
  // both counts, so a first count still running would show up as a wrong final number.
  Seconds(0.1f);
  data->dataSaved->coin = 20;
  c->ChangeAmount(0.5f, true);
  Seconds(0.7f);
  EXPECT_EQ(c->amountTMP->text, "20");
}

TEST_F(RewardsUi, ABurstOfTenShowsTheLastAt2p25AndLandsTheLastAt5) {
  FlyRewardSpawner* s = MakeSpawner();
  Frame();
  // The -1 start values make a callback that never fires fail the checks. Callbacks run inside
  // Frame, before t moves on, so they record a time one frame early; the 2.5-frame tolerance
  // covers that.
  float pre = -1, post = -1, t = 0;
  // Icons appear 0.25 s apart, the tenth at 9 x 0.25 = 2.25 s. Flights start at 2.5 s, again 0.25
  // s apart, so the first lands at 2.75 s and the last at 2.5 + 2.25 + 0.25 = 5 s.
  s->FlyReward(
      Currency::Coin, 10, {0, 0, 0}, {0, 800, 0}, 0.25f, 0.25f, [&] { pre = t; }, [&] { post = t; });
  auto shown = [&] {
    int n = 0;
    for (size_t i = 0; i < s->node()->childCount(); ++i) n += s->node()->child(i)->activeSelf() ? 1 : 0;
    return n;
  };
  int tenthAt = -1;
  for (int f = 0; f < 60 * 6; ++f) {
    Frame();
    t = static_cast<float>(f + 1) / 60.0f;
    if (tenthAt < 0 && shown() == 10) tenthAt = f + 1;
  }
  EXPECT_NEAR(tenthAt / 60.0f, 2.25f, 2.5f / 60) << "the tenth icon";
  EXPECT_NEAR(pre, 2.75f, 2.5f / 60) << "the first lands a flight after the flights start at 2.5 s";
  EXPECT_NEAR(post, 5.0f, 2.5f / 60);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(s->PoolSize(Currency::Coin), 10u);
  s->FlyReward(Currency::Coin, 10, {0, 0, 0}, {0, 800, 0});
  // The first burst takes the ten pooled icons, so these three must be new ones: 10 + 3 = 13.
  s->FlyReward(Currency::Coin, 3, {0, 0, 0}, {0, 800, 0});
  Seconds(6);
  EXPECT_EQ(s->PoolSize(Currency::Coin), 13u) << "two bursts at once take their own icons";
}

TEST_F(RewardsUi, ZeroTimesShowAndFlyEveryIconInOneFrame) {
  FlyRewardSpawner* s = MakeSpawner();
  Frame();
  int landed = 0;
  s->FlyReward(
      Currency::Diamond, 4, {0, 0, 0}, {100, 100, 0}, 0, 0, [&] { ++landed; }, [&] { ++landed; });
  Frame(2);
  EXPECT_EQ(landed, 2) << "first and last callbacks, in the same frames";
  EXPECT_EQ(s->PoolSize(Currency::Diamond), 4u);
}

TEST_F(RewardsUi, ScaledIconsComeBackAtScaleOneAndAnnulusOffsetsKeepTheirQuadrant) {
  FlyRewardSpawner* s = MakeSpawner();
  Frame();
  s->FlyRewardSingleScale(Currency::Heart, {0, 0, 0}, {0, 500, 0}, {0.2f, 0.2f, 1}, 0.1f, 0.1f);
  Frame(2);
  // Ends the flight early so that the shrunken icon is back in the pool when the next heart is
  // asked for.
  s->CompleteFlights();
  s->FlyRewardSingle(Currency::Heart, {0, 0, 0}, {0, 500, 0});
  Frame();
  // Without this flag the loop would pass when no icon is active at all.
  bool found = false;
  for (size_t i = 0; i < s->node()->childCount(); ++i)
    if (Node* n = s->node()->child(i); n->activeSelf()) {
      found = true;
      EXPECT_NEAR(n->localScale().x, 1, 1e-4f);
    }
  EXPECT_TRUE(found);
  for (int k = 0; k < 400; ++k) {
    const Vec2 v = s->RandomPositionInsideAnnulus(20, 40, k % 4);
    const Vec2 q = s->quadrant[k % 4];
    ASSERT_GE(v.x * q.x, 0);
    ASSERT_GE(v.y * q.y, 0);
    const float len2 = v.x * v.x + v.y * v.y;
    ASSERT_GE(len2, 20.0f);
    ASSERT_LE(len2, 40.0f * 40.0f + 1e-2f);
  }
}

TEST_F(RewardsUi, FlightsCutByAScreenChangeStillPayOnce) {
  FlyRewardSpawner* s = MakeSpawner();
  Frame();
  int paid = 0;
  // The payouts have different weights, so the total tells which callbacks ran: five singles at 1,
  // the burst's first landing at 10 and its last at 100.
  for (int i = 0; i < 5; ++i) s->FlyRewardSingle(Currency::Coin, {0, 0, 0}, {0, 900, 0}, 0.25f, 0.25f, [&] { ++paid; });
  s->FlyReward(
      Currency::Coin, 3, {0, 0, 0}, {0, 900, 0}, 0.25f, 0.25f, [&] { paid += 10; }, [&] { paid += 100; });
  Frame(3);
  EXPECT_EQ(paid, 0);
  s->CompleteFlights();
  EXPECT_EQ(paid, 5 + 10 + 100);
  // Two more seconds outlast the flights' normal length, so a callback left behind by
  // CompleteFlights would raise the total above 115.
  tween::KillAll();
  Seconds(2);
  EXPECT_EQ(paid, 115) << "nothing is paid twice";
  EXPECT_EQ(s->PoolSize(Currency::Coin), 8u) << "every icon is back in its pool";
}

}  // namespace
}  // namespace tb
