/*
 * Runs the challenge end screen from binding to the change of scene. Bind fills the references,
 * then Start reads the saved record's isWin and sets up either the win half or the lose half. On a
 * win, a tween writes needleAngle_, Update turns that angle into multiValue, and PayMultiplied
 * later multiplies the base coins by it, which is why the needle is paused before paying. The
 * collect paths set isStop, block input and go Home shortly after the payment. The other buttons
 * leave directly or through an ad callback.
 */
#include "game/ui/FormEndLevelChallenge.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/ui/Graphic.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/InternetManager.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Timer.h"
#include "game/foundation/Vibration.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/ChallengeRules.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/FlyRewardSpawner.h"
#include "game/ui/FormHome.h"
#include "game/ui/ScreenRules.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

namespace tb {

namespace {

// Null when there is no DataManager or it holds no save, so callers check before use. The pointer
// leads into the manager's own record, so a write through it changes the live save.
Data* EndChallengeRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

// Without a save this gives 0, the first level, so the thresholds below treat a missing record
// like an early level.
int SavedChallengeLevel() {
  const Data* d = EndChallengeRecord();
  return d ? d->challengeLevel : 0;
}

// An empty reference is skipped, so a node absent from the scene does no harm here.
void ShowIf(const Ref<Node>& n, bool on) {
  if (Node* p = n.get()) p->SetActive(on);
}

void EndPulse() {
  if (VibrationManager::Exists()) VibrationManager::instance->Vibrate();
}

// Takes a pointer to the sound method so that the check for a running SoundManager sits in one
// place.
void EndSound(void (SoundManager::*s)()) {
  if (SoundManager::Exists()) (SoundManager::instance->*s)();
}

// The callers pass fixed for amounts they have already doubled themselves, and leave it off for
// plain amounts.
void AddCoins(int coins, bool fixed) {
  if (!DataManager::Exists()) return;
  if (fixed)
    DataManager::instance->ChangeCurrencyFixed(Currency::Coin, coins);
  else
    DataManager::instance->ChangeCurrency(Currency::Coin, coins);
}

void RefreshCounters(float time) {
  if (UIManager::Exists()) UIManager::instance->UpdateCurrencyUI(time);
}

void BlockAll(bool on) {
  if (UIManager::Exists()) UIManager::instance->BlockInput(on);
}

// Icons fly from a spot of the screen to the currency's counter; the money is already paid.
void FlyIcons(Currency currency, int count, const Node* from) {
  // A reward of zero flies nothing, so a level without diamonds shows no icons.
  if (!UIManager::Exists() || !from || count <= 0) return;
  UIManager& m = *UIManager::instance;
  auto* spawner = dynamic_cast<FlyRewardSpawner*>(m.rewardSpawner.get());
  // Every currency but diamonds flies to the coin counter.
  CurrencyUI* to = currency == Currency::Diamond ? m.diamondUI.get() : m.coinUI.get();
  if (!spawner || !to) return;
  const Vec2 a = GetRect(const_cast<Node*>(from))->CanvasRect().center();
  const Vec2 b = GetRect(to->node())->CanvasRect().center();
  // The number of icons is only for show and stops at 10: a reward of 25 diamonds flies 10 icons,
  // one of 4 flies 4.
  spawner->FlyReward(currency, std::clamp(count, 1, 10), {a.x, a.y, 0}, {b.x, b.y, 0});
}

// The connection is looked up only when requireInternet is set; otherwise it never counts as
// missing.
bool ConnectionMissing() { return requireInternet && !InternetManager::CheckInternetConnection(); }

}  // namespace

void FormEndLevelChallenge::Bind(UiBinder& b) {
  b.Bind(objWin, "Win");
  b.Bind(objWinTitle, "Win/Title");
  b.Bind(diamondRewardText, "Win/DiamondGrant/Text");
  b.Bind(objIndicator, "Win/Meter/Needle");
  b.Bind(objButtonCollect, "Win/ButtonCollect");
  b.Bind(baseCoinCollectText, "Win/ButtonCollect/Amount");
  b.Bind(objButtonCollectExtra, "Win/ButtonCollectExtra");
  // This and normalRewardExtraTMP below are bound to the same label: Start writes the base amount
  // through this one, and ButtonCollect counts up through the other.
  b.Bind(baseCoinExtraCollectText, "Win/ButtonCollectExtra/Amount");
  b.Bind(normalRewardExtraTMP, "Win/ButtonCollectExtra/Amount");
  b.Bind(objButtonCollectMultiTransform, "Win/ButtonCollectMulti");
  b.Bind(multiRewardTMP, "Win/ButtonCollectMulti/Amount");
  b.Bind(objButtonCollectMultiExtraTransform, "Win/ButtonCollectMultiExtra");
  b.Bind(multiRewardExtraTMP, "Win/ButtonCollectMultiExtra/Amount");
  b.Bind(objBtnCollecMultiNoAds, "Win/ButtonCollectMultiNoAds");
  b.Bind(multiRewardEarlyTMP, "Win/ButtonCollectMultiNoAds/Amount");
  b.Bind(objBtnCollecMultiNoAdsExtra, "Win/ButtonCollectMultiNoAdsExtra");
  b.Bind(multiRewardEarlyExtraTMP, "Win/ButtonCollectMultiNoAdsExtra/Amount");
  b.Bind(extraMultiGO, "Win/ExtraMulti");
  b.Bind(objLose, "Lose");
  b.Bind(objLoseTitle, "Lose/Title");
  b.Bind(obj2DLose, "Lose/LoseSpot");
  b.Bind(playerPositionLose, "Lose/LoseSpot");
  b.Bind(objOffer, "Lose/Offer");
  b.Bind(objButtonNoThanks, "Lose/ButtonNoThanks");
  b.Bind(objButtonRetry, "Lose/ButtonRetry");
  b.Bind(objButtonBack, "Bottom/ButtonBack");
  b.Bind(objButtonCastle, "Bottom/CastleSlot/ButtonCastle");

  // The flag tells the handler which of the paired buttons was pressed: true is the gift-coin
  // variant, which pays double.
  b.OnClick("Win/ButtonCollect", this, [this] { ButtonCollect(false); });
  b.OnClick("Win/ButtonCollectExtra", this, [this] { ButtonCollect(true); });
  b.OnClick("Win/ButtonCollectMulti", this, [this] { ButtonCollectMulti(false); });
  b.OnClick("Win/ButtonCollectMultiExtra", this, [this] { ButtonCollectMulti(true); });
  b.OnClick("Win/ButtonCollectMultiNoAds", this, [this] { ButtonCollectMultiNoAds(false); });
  b.OnClick("Win/ButtonCollectMultiNoAdsExtra", this, [this] { ButtonCollectMultiNoAds(true); });
  b.OnClick("Lose/Offer/ButtonSkip", this, [this] { ButtonSkip(); });
  b.OnClick("Lose/ButtonNoThanks", this, [this] { ButtonNoThanks(); });
  b.OnClick("Lose/ButtonRetry", this, [this] { ButtonRetry(); });
  b.OnClick("Bottom/ButtonBack", this, [this] { ButtonBack(); });
  b.OnClick("Bottom/ShopSlot/ButtonShop", this, [this] { ButtonShop(); });
  b.OnClick("Bottom/CastleSlot/ButtonCastle", this, [this] { ButtonCastle(); });

  Ref<RectTransform> heroSpot;
  b.Bind(heroSpot, "Win/HeroSpot");
  // A checking pass only tests the paths; adding the hero and loading the reward table are left to
  // a real bind.
  if (!b.checking() && heroSpot) AddHomePlayer(heroSpot.get());
  if (!b.checking()) challengeRewards = Content().challengeRewards;
}

// Each Ref member of the class has to stand in one of these two lists, or it is left out of the
// remapping. A new node or text reference must be added here as well as in Bind.
void FormEndLevelChallenge::RemapRefs(const CloneMap& m) {
  for (Ref<Node>* r : {&objWin, &objWinTitle, &obj2DLose, &objLose, &objLoseTitle, &playerPositionLose, &objIndicator,
                       &objButtonCollectMultiTransform, &objButtonCollectMultiExtraTransform, &objBtnCollecMultiNoAds,
                       &objBtnCollecMultiNoAdsExtra, &objButtonCollect, &objButtonCollectExtra, &extraMultiGO,
                       &objButtonNoThanks, &objButtonRetry, &objOffer, &objButtonBack, &objButtonCastle})
    m.Remap(*r);
  for (Ref<Text>* t : {&multiRewardTMP, &multiRewardEarlyTMP, &multiRewardExtraTMP, &multiRewardEarlyExtraTMP,
                       &normalRewardExtraTMP, &baseCoinCollectText, &baseCoinExtraCollectText, &diamondRewardText})
    m.Remap(*t);
}

// Runs fn after a delay, but only if the form still exists by then: the callback holds a Ref and
// tests it, and the tween is linked to the form as well.
void FormEndLevelChallenge::After(float seconds, std::function<void()> fn) {
  Ref<FormEndLevelChallenge> self(this);
  tween::DelayedCall(seconds, [self, fn = std::move(fn)] {
    if (self) fn();
  }).SetLink(this);
}

void FormEndLevelChallenge::Start() {
  const Data* d = EndChallengeRecord();
  // A missing record counts as a loss, so no reward is paid without a save.
  const bool win = d && d->isWin;
  const int c = SavedChallengeLevel();
  isStop = false;
  ShowIf(objWin, win);
  ShowIf(objLose, !win);
  // Below index 5 the castle button would only hand out coins: it stays hidden.
  ShowIf(objButtonCastle, c > 4);
  // The loss half ends with its own return, so the needle, the timer and the payments below never
  // start. The two tweener members stay empty then, which PauseNeedle allows for.
  if (!win) {
    ShowIf(objOffer, false);
    ShowIf(objButtonNoThanks, false);
    ShowIf(objButtonRetry, true);
    if (HomePlayer::Exists() && playerPositionLose)
      HomePlayer::instance->spot = Ref<RectTransform>(GetRect(playerPositionLose.get()));
    if (objLoseTitle) {
      // The width is set to zero first, so the tween opens the title from nothing to full width in
      // half a second.
      objLoseTitle->SetLocalScale({0, 1, 1});
      tween::ScaleX(objLoseTitle.get(), 1, 0.5f).SetEase(tween::Ease::Linear).SetLink(objLoseTitle.get());
    }
    ShowIf(objButtonBack, true);
    return;
  }

  const auto& rows = challengeRewards.allCHallengeRewards;
  // challengeLevel is a zero-based index: with 20 rows, 0 to 19 are valid. At 20 the error names
  // level 21 and both rewards become 0, while the screen goes on working and offers "COLLECT 0".
  if (c >= 0 && c < static_cast<int>(rows.size())) {
    baseCoinReward = rows[static_cast<size_t>(c)].coinQuantity;
    baseDiamondReward = rows[static_cast<size_t>(c)].diamondQuantity;
  } else {
    spdlog::error("challenge end screen: no reward row for challenge level {}", c + 1);
    baseCoinReward = baseDiamondReward = 0;
  }
  for (const Ref<Text>* t : {&baseCoinCollectText, &baseCoinExtraCollectText})
    if (*t) (*t)->text = "COLLECT " + std::to_string(baseCoinReward);
  if (diamondRewardText) diamondRewardText->text = "+ " + std::to_string(baseDiamondReward);
  // The diamonds are paid before any button is pressed, so they are kept whichever way the player
  // leaves. The flight and the counter refresh that follow only show it.
  if (DataManager::Exists()) DataManager::instance->ChangeCurrency(Currency::Diamond, baseDiamondReward);
  if (diamondRewardText) FlyIcons(Currency::Diamond, baseDiamondReward, diamondRewardText->node());
  RefreshCounters(1);
  ShowIf(objButtonBack, true);

  // Read once, so the buttons and labels chosen here stay the same even if the period ends while
  // the screen is open.
  isExtra = DataManager::Exists() && DataManager::instance->IsGiftCoinPeriod();
  ShowIf(extraMultiGO, false);
  // All six collect buttons are hidden first, so the state left in the scene doesn't matter; then
  // the multiply button that fits isExtra is shown.
  for (Ref<Node>* r : {&objButtonCollectMultiTransform, &objButtonCollectMultiExtraTransform, &objBtnCollecMultiNoAds,
                       &objBtnCollecMultiNoAdsExtra, &objButtonCollect, &objButtonCollectExtra})
    ShowIf(*r, false);
  const Ref<Node>& multi = isExtra ? objButtonCollectMultiExtraTransform : objButtonCollectMultiTransform;
  ShowIf(multi, true);
  if (objWinTitle) {
    objWinTitle->SetLocalScale({0, 1, 1});
    tween::ScaleX(objWinTitle.get(), 1, 0.5f).SetEase(tween::Ease::Linear).SetLink(objWinTitle.get());
  }
  // The plain collect button comes later than the multiply button. The reference is copied into
  // the callback because this local is gone when the timer fires.
  Ref<Node> plain = isExtra ? objButtonCollectExtra : objButtonCollect;
  Timer::Schedule(this, 3, [self = Ref<FormEndLevelChallenge>(this), plain] {
    if (self) ShowIf(plain, true);
  });
  // An endless pulse on the multiply button; the handle is kept so that PauseNeedle can stop it
  // together with the needle.
  if (multi)
    collectMultiTweener = tween::Scale(multi.get(), 1.12f, 0.5f)
                              .SetEase(tween::Ease::Linear)
                              .SetLoops(-1, tween::LoopType::Yoyo)
                              .SetLink(multi.get());
  // Set before the tween's first step, so the Update call at the end of Start already works from
  // the starting angle.
  needleAngle_ = 103;
  Ref<FormEndLevelChallenge> self(this);
  // One pass from 103 to -103 degrees takes 0.7 seconds and the yoyo loop brings it back, so a
  // full swing lasts 1.4 seconds. The speed is constant, so the chance of stopping in a band
  // depends only on its width.
  indicatorTweener = tween::Float(103, -103, 0.7f,
                                  [self](float v) {
                                    if (!self) return;
                                    self->needleAngle_ = v;
                                    if (self->objIndicator) self->objIndicator->SetLocalEulerAngles({0, 0, v});
                                  })
                         .SetEase(tween::Ease::Linear)
                         .SetLoops(-1, tween::LoopType::Yoyo)
                         .SetLink(this);
  // Fills in the amounts at once instead of leaving the scene's own text until the next frame.
  Update();
}

void FormEndLevelChallenge::Update() {
  const Data* d = EndChallengeRecord();
  if (!d || !d->isWin) return;
  // The previous multiplier is passed in too, so multiValue carries over from one frame to the
  // next.
  multiValue = NeedleMultiplier(needleAngle_, multiValue);
  // With a base of 50 coins and a multiplier of 3 the label reads "+ 150". In the gift-coin period
  // this is still the amount before doubling.
  const std::string amount = "+ " + std::to_string(baseCoinReward * multiValue);
  if (!isExtra) {
    for (const Ref<Text>* t : {&multiRewardEarlyTMP, &multiRewardTMP})
      if (*t) (*t)->text = amount;
  } else if (!isStop) {
    for (const Ref<Text>* t : {&multiRewardEarlyExtraTMP, &multiRewardExtraTMP})
      if (*t) (*t)->text = amount;
  }
}

// Pausing keeps needleAngle_ where it is, so the multiplier on show is the one that gets paid.
// Playing again continues from that point.
void FormEndLevelChallenge::PauseNeedle(bool paused) {
  for (tween::Tween* t : {&indicatorTweener, &collectMultiTweener}) {
    if (!*t) continue;
    if (paused)
      t->Pause();
    else
      t->Play();
  }
}

// Counts a label from one number to another within a second. A null label is skipped, which lets
// PayMultiplied be called with fewer labels.
void FormEndLevelChallenge::CountUp(Text* text, int from, int to, const std::string& prefix) {
  if (!text) return;
  Ref<Text> ref(text);
  tween::Int(from, to, 1,
             [ref, prefix](int v) {
               if (ref) ref->text = prefix + std::to_string(v);
             })
      .SetEase(tween::Ease::Linear)
      .SetLink(text);
}

void FormEndLevelChallenge::ButtonCollect(bool extra) {
  isStop = true;
  EndPulse();
  EndSound(&SoundManager::RewardSound);
  PauseNeedle(true);
  // Input is blocked before the payment, so a second tap can't collect the coins again during the
  // delay.
  BlockAll(true);
  if (extra) {
    // The bonus window's doubling is paid here, once: no second doubling on top.
    AddCoins(2 * baseCoinReward, true);
    // With a base of 40 the player is paid 80 at once, while the label climbs from 40 to 80.
    CountUp(normalRewardExtraTMP.get(), baseCoinReward, 2 * baseCoinReward, "COLLECT ");
  } else {
    AddCoins(baseCoinReward, false);
  }
  FlyIcons(Currency::Coin, 8, (extra ? objButtonCollectExtra : objButtonCollect).get());
  RefreshCounters(1);
  // The 1.2 seconds leave room for the one-second count and counter refresh to finish before the
  // scene changes.
  After(1.2f, [] { GoToScene(ui::Scene::Home); });
}

// Pays the base coins times the multiplier and schedules the way Home. With a base of 50 and
// multiplier 3, the normal case pays 150; the extra case pays 300 and counts the labels from 150
// to 300. The needle must be paused by the caller, since multiValue is read here.
void FormEndLevelChallenge::PayMultiplied(bool extra, Text* countA, Text* countB) {
  const int amount = multiValue * baseCoinReward;
  if (extra) {
    ShowIf(extraMultiGO, true);
    AddCoins(2 * amount, true);
    CountUp(countA, amount, 2 * amount, "+ ");
    CountUp(countB, amount, 2 * amount, "+ ");
  } else {
    AddCoins(amount, false);
  }
  FlyIcons(Currency::Coin, 10, (extra ? objButtonCollectMultiExtraTransform : objButtonCollectMultiTransform).get());
  RefreshCounters(1);
  After(1.2f, [] { GoToScene(ui::Scene::Home); });
}

// Freezes the needle before the ad, so the multiplier seen at the tap is the one paid after it.
// The first callback pays; the second undoes the freeze and the input block, so the player can
// choose again.
void FormEndLevelChallenge::ButtonCollectMulti(bool extra) {
  isStop = true;
  EndPulse();
  EndSound(&SoundManager::ClickPopup);
  PauseNeedle(true);
  BlockAll(true);
  if (Data* d = EndChallengeRecord()) d->rewardAdsButtonName = "endgame_colect_multi_challenge";
  // The ad may outlast the form, so both callbacks hold a Ref and do nothing once the form is
  // gone.
  Ref<FormEndLevelChallenge> self(this);
  AdsManager::ShowRewardedAd(
      "endgamechallenge",
      [self, extra] {
        if (!self) return;
        EndSound(&SoundManager::RewardSound);
        self->PayMultiplied(extra, self->multiRewardEarlyExtraTMP.get(), self->multiRewardExtraTMP.get());
      },
      [self] {
        if (!self) return;
        // The needle swings again and the amounts follow it again.
        self->isStop = false;
        self->PauseNeedle(false);
        BlockAll(false);
      });
}

// Pays straight away with no callback to wait for, so nothing here ever has to be undone. Only one
// label is counted up.
void FormEndLevelChallenge::ButtonCollectMultiNoAds(bool extra) {
  isStop = true;
  EndPulse();
  EndSound(&SoundManager::RewardSound);
  PauseNeedle(true);
  BlockAll(true);
  PayMultiplied(extra, multiRewardEarlyExtraTMP.get(), nullptr);
}

// Leaves without paying the coins, as those are paid only by the collect buttons.
void FormEndLevelChallenge::ButtonBack() {
  EndPulse();
  EndSound(&SoundManager::ClickPopup);
  GoToScene(ui::Scene::Home);
}

void FormEndLevelChallenge::ButtonSkip() {
  EndSound(&SoundManager::ClickPopup);
  EndPulse();
  if (Data* d = EndChallengeRecord()) d->rewardAdsButtonName = "endgame_skip_challenge";
  // The callbacks use only global managers and don't touch the form, so they need no Ref. If the
  // reward isn't earned, the empty second callback leaves the player on this screen.
  AdsManager::ShowRewardedAd(
      "endgamechallenge",
      [] {
        EndSound(&SoundManager::RewardSound);
        if (Data* d = EndChallengeRecord()) {
          const int c = d->challengeLevel;
          if (ChallengeCheckPoint(c)) AnalyticsManager::check_point_end_challenge(c);
          AnalyticsManager::level_complete_challenge(std::to_string(c));
          AnalyticsManager::OnSetUserProperty();
          // Records the current index as started, after the analytics calls have used the same
          // index.
          d->startedChallengeLevel = c;
        }
        GoToScene(ui::Scene::Home);
      },
      [] {});
}

void FormEndLevelChallenge::ButtonNoThanks() {
  EndPulse();
  EndSound(&SoundManager::ClickPopup);
  // Indices 0 to 2 replay without an ad. From 3 on, a required but missing connection sends the
  // player Home; otherwise the challenge opens from the interstitial's callback.
  if (SavedChallengeLevel() < 3)
    GoToScene(ui::Scene::Challenge);
  else if (ConnectionMissing())
    GoToScene(ui::Scene::Home);
  else
    AdsManager::ShowInterstitial("endgamechallenge", [] { GoToScene(ui::Scene::Challenge); });
}

void FormEndLevelChallenge::ButtonRetry() {
  EndPulse();
  EndSound(&SoundManager::ClickPopup);
  AdsManager::ShowInterstitial("endgamechallenge", [] { GoToScene(ui::Scene::Challenge); });
}

void FormEndLevelChallenge::ButtonCastle() {
  EndPulse();
  EndSound(&SoundManager::ClickButton);
  if (SavedChallengeLevel() <= 4) return;  // hidden there; see Start
  // Paid before the connection check, so the coins are kept whether the player ends up at Home or
  // at the castle.
  AddCoins(100, false);
  RefreshCounters(0.5f);
  if (ConnectionMissing()) {
    GoToScene(ui::Scene::Home);
    return;
  }
  AdsManager::ShowInterstitial("endgamechallenge", [] {
    if (Data* d = EndChallengeRecord()) d->lastScene = SceneId::Challenge;
    GoToScene(ui::Scene::BuildCastle);
  });
}

void FormEndLevelChallenge::ButtonShop() {
  EndPulse();
  EndSound(&SoundManager::ClickButton);
  // Captures nothing, so it can serve as the ad's callback or be called directly. Indices 0 to 2
  // take the direct way without an ad.
  auto leave = [] {
    AddCoins(100, false);
    GoToScene(ui::Scene::Home);
    if (Data* d = EndChallengeRecord()) d->isOpenShop = true;
  };
  if (SavedChallengeLevel() > 2)
    AdsManager::ShowInterstitial("endgamechallenge", leave);
  else
    leave();
}

}  // namespace tb
