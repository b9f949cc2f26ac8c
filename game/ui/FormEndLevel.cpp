/*
 * Runs the end screen of a main-game level. Start shows the win or the lose half according to the
 * save record. On a win a tween swings the needle's angle, Update turns the angle into a
 * multiplier and its label, and a collect button stops the needle, pays, updates the counters and
 * changes scene after a short delay. On a loss a timed skip offer gives way to a retry. The level
 * number decides which buttons appear and whether an ad comes first: levels 1 and 2 are free of
 * ads, and from level 3 on most exits go through one.
 */
#include "game/ui/FormEndLevel.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Trace.h"
#include "engine/platform/OpenUrl.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTweens.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/InternetManager.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/ui/EndLevelShared.h"
#include "game/ui/FormHome.h"
#include "game/ui/ScreenRules.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

using endlevel::Show;
using endlevel::UpdateCounters;

// Null without a save; the callers test it each time, as the ad and delay callbacks run much later
// than the tap.
Data* EndRecord() { return endlevel::Record(); }

// Gives 0 when there is no record, which the level checks below treat like an early level.
int EndLevelNumber() {
  const Data* d = EndRecord();
  return d ? d->level : 0;
}

// The logged amount is the change in the coin balance, not the sum asked for, so the trace shows
// what the record really gained. Callers pass fixed as true with amounts they have already doubled
// for the gift-coin period.
void Pay(int coins, bool fixed) {
  if (!DataManager::Exists()) return;
  const int before = DataManager::instance->dataSaved ? DataManager::instance->dataSaved->coin : 0;
  endlevel::AddCoins(coins, fixed);
  const int after = DataManager::instance->dataSaved ? DataManager::instance->dataSaved->coin : 0;
  Trace::Event("level_reward", {{"coins", after - before}});
}

void Block(bool on) { endlevel::BlockInput(on); }

void Sound(void (SoundManager::*s)()) { endlevel::PlaySound(s); }

// When the game does not require internet this is true without looking at the connection.
bool Online() { return !requireInternet || InternetManager::CheckInternetConnection(); }

}  // namespace

void FormEndLevel::Bind(UiBinder& b) {
  b.Bind(objWin, "Win");
  b.Bind(objWinTitle, "Win/Title");
  b.Bind(objIndicator, "Win/Meter/Needle");
  b.Bind(objButtonCollect, "Win/ButtonCollect");
  b.Bind(objButtonCollectExtra, "Win/ButtonCollectExtra");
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
  // This node is bound twice: once as an object and once as the place where the hero stands after
  // a loss.
  b.Bind(obj2DLose, "Lose/LoseSpot");
  b.Bind(playerPositionLose, "Lose/LoseSpot");
  b.Bind(objOffer, "Lose/Offer");
  b.Bind(objButtonSkip, "Lose/Offer/ButtonSkip");
  b.Bind(fillImage, "Lose/Offer/Timer/Fill");
  b.Bind(objButtonNoThanks, "Lose/ButtonNoThanks");
  b.Bind(objButtonRetry, "Lose/ButtonRetry");
  b.Bind(objButtonBack, "Bottom/ButtonBack");
  b.Bind(objButtonShopTransform, "Bottom/ShopSlot/ButtonShop");
  b.Bind(objButtonCastleTransform, "Bottom/CastleSlot/ButtonCastle");
  b.Bind(objButtonCastleLocked, "Bottom/CastleSlot/ButtonCastle/Locked");
  b.Bind(objButtonCastleUnlocked, "Bottom/CastleSlot/ButtonCastle/Unlocked");
  b.Bind(rateGamePopup, "RateGame");
  b.Bind(rateGameSubmitBtn, "RateGame/Panel/ButtonSubmit");
  b.Bind(mrecSlot, "MrecSlot");
  // The list gets its five slots before binding, so each index exists. Paths count from 1 and
  // slots from 0: slot 0 holds Star1.
  startImgs.assign(5, {});
  for (int i = 0; i < 5; ++i)
    b.Bind(startImgs[static_cast<size_t>(i)], "RateGame/Panel/Stars/Star" + std::to_string(i + 1) + "/Icon");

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
  // The star number is captured by value, so each handler keeps its own 1 to 5 after the loop has
  // ended.
  for (int i = 1; i <= 5; ++i)
    b.OnClick("RateGame/Panel/Stars/Star" + std::to_string(i), this, [this, i] { ButtonRateGame(i); });
  b.OnClick("RateGame/Panel/ButtonSubmit", this, [this] { RateGame(); });
  b.OnClick("RateGame/Panel/ButtonClose", this, [this] { CloseRateGame(); });

  const nlohmann::json& d = b.Data();
  if (d.contains("storePageUrl")) {
    // The type is tested first because reading a non-string as a string throws. A bad or empty
    // value is reported and the default address stays.
    if (!d["storePageUrl"].is_string() || d["storePageUrl"].get<std::string>().empty())
      b.DataError("storePageUrl", "expected the store page address");
    else
      storePageUrl = d["storePageUrl"].get<std::string>();
  }
  Ref<RectTransform> heroSpot;
  b.Bind(heroSpot, "Win/HeroSpot");
  // Adds the hero to the win spot, but not during a checking pass, which must not create nodes.
  // After a loss Start moves the hero to the lose spot.
  if (!b.checking() && heroSpot) AddHomePlayer(heroSpot.get());
}

// Each Ref member filled by Bind needs an entry here or in the loops below, so that a cloned
// screen refers to its own nodes. The tweens are left out because Start creates them.
void FormEndLevel::RemapRefs(const CloneMap& m) {
  for (Ref<Node>* r : {&objWin,
                       &objWinTitle,
                       &objIndicator,
                       &objButtonCollect,
                       &objButtonCollectMultiTransform,
                       &objButtonCollectExtra,
                       &objButtonCollectMultiExtraTransform,
                       &extraMultiGO,
                       &objBtnCollecMultiNoAds,
                       &objBtnCollecMultiNoAdsExtra,
                       &obj2DLose,
                       &objLose,
                       &objLoseTitle,
                       &playerPositionLose,
                       &objOffer,
                       &objButtonSkip,
                       &objButtonNoThanks,
                       &objButtonRetry,
                       &objButtonBack,
                       &objButtonCastleLocked,
                       &objButtonCastleUnlocked,
                       &objButtonShopTransform,
                       &objButtonCastleTransform,
                       &rateGamePopup,
                       &rateGameSubmitBtn,
                       &mrecSlot})
    m.Remap(*r);
  for (Ref<Text>* t :
       {&multiRewardTMP, &multiRewardExtraTMP, &normalRewardExtraTMP, &multiRewardEarlyTMP, &multiRewardEarlyExtraTMP})
    m.Remap(*t);
  m.Remap(fillImage);
  for (auto& s : startImgs) m.Remap(s);
}

// Hands this form to the shared helper as the owner of the delay. Several callbacks given to it
// capture a bare this, so they must not run once the form is gone.
void FormEndLevel::Later(float seconds, std::function<void()> fn) { endlevel::Later(this, seconds, std::move(fn)); }

void FormEndLevel::Start() {
  const Data* d = EndRecord();
  // A missing record counts as a loss, so the win half is shown only with a saved win.
  const bool win = d && d->isWin;
  const int level = EndLevelNumber();
  isStop = false;
  // Kept as members for the rating panel, which recolours its stars on opening and at each tap.
  lightStar_ = UiTheme::Current().Palette("yellow");
  normStar_ = Color::White().WithAlpha(0.35f);
  Show(objWin, win);
  Show(objLose, !win);
  Show(objButtonBack, true);
  Show(rateGamePopup, false);
  Show(mrecSlot, true);
  // Level 4 still shows the lock and level 5 the open castle; ButtonCastle uses the same boundary.
  Show(objButtonCastleLocked, level < 5);
  Show(objButtonCastleUnlocked, level >= 5);
  // Shop from the left, castle from the right, both into their slots.
  if (objButtonShopTransform) objButtonShopTransform->SetLocalPosition({-slideOffset, 0, 0});
  if (objButtonCastleTransform) objButtonCastleTransform->SetLocalPosition({slideOffset, 0, 0});
  // The target is local x = 0, so where the buttons come to rest is decided by their slots in the
  // layout.
  for (Ref<Node>* r : {&objButtonShopTransform, &objButtonCastleTransform})
    if (*r) tween::LocalMoveX(r->get(), 0, 0.8f).SetEase(tween::Ease::OutBack).SetAutoKill(false).SetLink(r->get());

  if (!win) {
    Show(objOffer, true);
    Show(objButtonNoThanks, false);
    Show(objButtonRetry, false);
    // Bind put the hero on the win spot, so a loss has to point it at the other one.
    if (HomePlayer::Exists() && playerPositionLose)
      HomePlayer::instance->spot = Ref<RectTransform>(GetRect(playerPositionLose.get()));
    endlevel::PopInTitle(objLoseTitle.get());
    if (objButtonSkip) skipPulse_ = endlevel::Pulse(objButtonSkip.get(), 1.1f);
    // The refusal appears after 3 s while the offer is still up: the 5 s timer stands at 3 / 5 =
    // 0.6 by then.
    Later(3, [this] { Show(objButtonNoThanks, true); });
    if (Image* fill = fillImage.get()) {
      fill->fillAmount = 0;
      // The fill is the offer's timer as well as its picture: its completion swaps the offer for
      // the retry button. Linear easing keeps the bar in step with the time left. The callback
      // holds a Ref, because the form may be gone before the 5 s are over.
      tween::FillTo(fill, 1, 5).SetEase(tween::Ease::Linear).OnComplete([self = Ref<FormEndLevel>(this)] {
        if (!self || !self->objOffer || !self->objOffer->activeSelf()) return;
        Show(self->objOffer, false);
        Show(self->objButtonRetry, true);
      });
    }
    // A loss starts no needle, and Update also stops early for it.
    return;
  }

  // Read once, so labels, buttons and pay-outs agree even if the gift-coin period ends while the
  // screen is open.
  isExtra = DataManager::Exists() && DataManager::instance->IsGiftCoinPeriod();
  Show(extraMultiGO, false);
  const Ref<Node>& multi = isExtra ? objButtonCollectMultiExtraTransform : objButtonCollectMultiTransform;
  const Ref<Node>& free = isExtra ? objBtnCollecMultiNoAdsExtra : objBtnCollecMultiNoAds;
  const Ref<Node>& plain = isExtra ? objButtonCollectExtra : objButtonCollect;
  // Only this period's buttons are shown.
  for (Ref<Node>* r : {&objButtonCollectMultiTransform, &objButtonCollectMultiExtraTransform, &objBtnCollecMultiNoAds,
                       &objBtnCollecMultiNoAdsExtra, &objButtonCollect, &objButtonCollectExtra})
    Show(*r, false);
  // From level 3 the multiplied reward costs an ad, and the plain button joins it after 3 s.
  // Levels 1 and 2 get just the free multiplied button.
  if (level > 2) {
    Show(multi, true);
    // The delayed callback keeps its own copy of the Ref, not the local reference to it.
    Ref<Node> plainRef = plain;
    Later(3, [plainRef] { Show(plainRef, true); });
    if (multi) collectMultiTweener = endlevel::Pulse(multi.get(), 1.12f);
  } else {
    Show(free, true);
  }
  endlevel::PopInTitle(objWinTitle.get());
  // The tween writes the angle into needleAngle_, which is where Update reads it.
  indicatorTweener = endlevel::SwingNeedle(this, &needleAngle_, &FormEndLevel::objIndicator);
  // Sets the multiplier and label at once, so the layout's placeholder text is not seen before the
  // first regular update.
  Update();
}

float FormEndLevel::NeedleAngle() const { return needleAngle_; }

void FormEndLevel::Update() {
  const Data* d = EndRecord();
  if (!d || !d->isWin) return;
  // The previous multiplier goes in along with the angle, and the result replaces it. The collect
  // buttons pay from multiValue, so the label and the payment share one number.
  multiValue = NeedleMultiplier(needleAngle_, multiValue);
  // Must match the limit in Start, or the text would go to a button that is hidden.
  const bool paid = EndLevelNumber() > 2;
  Text* t = paid ? (isExtra ? multiRewardExtraTMP.get() : multiRewardTMP.get())
                 : (isExtra ? multiRewardEarlyExtraTMP.get() : multiRewardEarlyTMP.get());
  // In the gift-coin period a collected reward counts up on this same label, and writing here each
  // frame would overwrite the count.
  if (!t || (isExtra && isStop)) return;
  // Shows the amount before gift-coin doubling: a multiplier of 3 reads "+ 300", also when 600
  // will be paid.
  t->text = "+ " + std::to_string(multiValue * 100);
}

// Stops the needle and the button's pulse together. While the angle stands still, Update keeps
// arriving at the same multiplier.
void FormEndLevel::PauseNeedle(bool paused) {
  endlevel::PauseTweens({&indicatorTweener, &collectMultiTweener}, paused);
}

void FormEndLevel::CountText(Text* text, int from, int to, const std::string& prefix) {
  endlevel::CountUp(text, from, to, prefix);
}

// Static and free of form state, so delayed callbacks can call it without holding the form.
// Without a record it goes straight on to the game.
void FormEndLevel::GoNextAfterReward() {
  Data* d = EndRecord();
  if (!d) {
    GoToScene(ui::Scene::GameUI);
    return;
  }
  const ui::Scene next = NextScreenAfterReward(d->level, d->levelTargetType);
  // Noted for the castle alone, and before the scene change. ButtonCastle notes Home here instead.
  if (next == ui::Scene::BuildCastle) d->lastScene = SceneId::GameUI;
  GoToScene(next);
}

void FormEndLevel::ButtonCollectMulti(bool extra) {
  isStop = true;
  ButtonFeedback(&SoundManager::ClickPopup);
  // The needle is held and input blocked before the ad opens, so the multiplier at the tap is the
  // one paid and no second button can be pressed. The callback for no reward releases both.
  PauseNeedle(true);
  Block(true);
  if (Data* d = EndRecord()) d->rewardAdsButtonName = "endgame_colect_multi";
  Ref<FormEndLevel> self(this);
  AdsManager::ShowRewardedAd(
      "endgame",
      [self, extra] {
        if (!self) return;
        Sound(&SoundManager::RewardSound);
        const int m = self->multiValue;
        if (extra) {
          Show(self->extraMultiGO, true);
          // With a multiplier of 3 this pays 600 while the labels count from 300, the amount shown
          // until now, to 600. Both gift-period labels are counted, although just one belongs to
          // this level's button.
          Pay(m * 200, true);
          self->CountText(self->multiRewardExtraTMP.get(), m * 100, m * 200, "+ ");
          self->CountText(self->multiRewardEarlyExtraTMP.get(), m * 100, m * 200, "+ ");
        } else {
          Pay(m * 100, false);
        }
        UpdateCounters(1);
        // The wait is a little longer than the 1 given to UpdateCounters, which leaves the
        // counters time to finish before the scene changes.
        self->Later(1.2f, [] { GoNextAfterReward(); });
      },
      [self] {
        if (!self) return;
        self->PauseNeedle(false);
        Block(false);
      });
}

// The free variant: no ad stands between tap and payment, so it pays directly. Where it leads
// depends on the level.
void FormEndLevel::ButtonCollectMultiNoAds(bool extra) {
  isStop = true;
  ButtonFeedback(&SoundManager::RewardSound);
  PauseNeedle(true);
  Block(true);
  const int m = multiValue;
  if (extra) {
    Pay(m * 200, true);
    CountText(multiRewardEarlyExtraTMP.get(), m * 100, m * 200, "+ ");
  } else {
    Pay(m * 100, false);
  }
  UpdateCounters(1);
  Later(1.2f, [this] {
    const int level = EndLevelNumber();
    // From level 4 the castle rule applies. Level 1 opens the rating panel, and the levels between
    // go on to the game.
    if (level >= 4) {
      GoNextAfterReward();
    } else if (level == 1) {
      // Input was blocked for the payment and must be released, or the stars could not be tapped.
      Block(false);
      OpenRateGame();
    } else {
      GoToScene(ui::Scene::GameUI);
    }
  });
}

void FormEndLevel::ButtonCollect(bool extra) {
  isStop = true;
  ButtonFeedback(&SoundManager::RewardSound);
  Ref<FormEndLevel> self(this);
  if (EndLevelNumber() > 2) {
    // The payment waits for the ad's callback, and holding the needle and blocking input happen
    // there too. The needle's multiplier plays no part: this button pays 100, or 200 in the
    // gift-coin period.
    AdsManager::ShowInterstitial("endgame", [self, extra] {
      if (!self) return;
      self->PauseNeedle(true);
      Block(true);
      if (extra) {
        Pay(200, true);
        self->CountText(self->normalRewardExtraTMP.get(), 100, 200, "COLLECT ");
      } else {
        Pay(100, false);
      }
      UpdateCounters(1);
      self->Later(1.2f, [] {
        // Without a connection the player is sent home instead of on to the next level.
        if (Online())
          GoNextAfterReward();
        else
          GoToScene(ui::Scene::Home);
      });
    });
    return;
  }
  PauseNeedle(true);
  Block(true);
  // On the early levels the amount is 100 whatever extra says.
  Pay(100, false);
  UpdateCounters(1);
  Later(1.2f, [] {
    Data* d = EndRecord();
    // These two goals lead to the castle whatever the level, by a test made here and not through
    // NextScreenAfterReward.
    if (d && (d->levelTargetType == TargetType::SAVE_THE_GIRL || d->levelTargetType == TargetType::SEDUCE_GIRLS)) {
      d->lastScene = SceneId::GameUI;
      GoToScene(ui::Scene::BuildCastle);
    } else {
      GoToScene(ui::Scene::GameUI);
    }
  });
}

void FormEndLevel::ButtonShop() {
  ButtonFeedback();
  // One body serves both ways out, after an ad or directly; it captures nothing, so it does not
  // need the form. It pays the plain 100, whatever the needle shows.
  auto leave = [] {
    Pay(100, false);
    GoToScene(ui::Scene::Home);
    if (Data* d = EndRecord()) d->isOpenShop = true;
  };
  if (EndLevelNumber() > 2)
    AdsManager::ShowInterstitial("endgame", leave);
  else
    leave();
}

void FormEndLevel::ButtonCastle() {
  ButtonFeedback();
  Pay(100, false);
  UpdateCounters(0.5f);
  // At level 4 or below the castle is still locked, so the player stays on this screen.
  if (EndLevelNumber() <= 4) return;
  if (!Online()) {
    GoToScene(ui::Scene::Home);
    return;
  }
  AdsManager::ShowInterstitial("endgame", [] {
    // The castle is told Home here, while the reward path tells it GameUI.
    if (Data* d = EndRecord()) d->lastScene = SceneId::Home;
    GoToScene(ui::Scene::BuildCastle);
  });
}

void FormEndLevel::ButtonBack() {
  ButtonFeedback(&SoundManager::ClickPopup);
  // Levels 1 and 2 go home at once; from level 3 an ad comes first. No coins are paid on this way
  // out.
  if (EndLevelNumber() < 3)
    GoToScene(ui::Scene::Home);
  else
    AdsManager::ShowInterstitial("endgame", [] { GoToScene(ui::Scene::Home); });
}

void FormEndLevel::ButtonSkip() {
  ButtonFeedback(&SoundManager::ClickPopup);
  if (Data* d = EndRecord()) d->rewardAdsButtonName = "endgame_skip";
  AdsManager::ShowRewardedAd(
      "endgame",
      [] {
        Sound(&SoundManager::RewardSound);
        Data* d = EndRecord();
        // Without a record there is no level to skip, so the screen stays.
        if (!d) return;
        static Random random = Random::Make();
        // The record is handed to the skip before the scene changes, so the game scene starts from
        // what it left.
        SkipLevel(*d, 0, false, random);
        GoToScene(ui::Scene::GameUI);
      },
      [] {});
}

void FormEndLevel::ButtonNoThanks() {
  ButtonFeedback(&SoundManager::ClickPopup);
  // The early levels go back to the game with no ad and no connection check. From level 3 a
  // missing connection leads home, otherwise an ad comes first. The record's level is not touched
  // here.
  if (EndLevelNumber() < 3)
    GoToScene(ui::Scene::GameUI);
  else if (!Online())
    GoToScene(ui::Scene::Home);
  else
    AdsManager::ShowInterstitial("endgame", [] { GoToScene(ui::Scene::GameUI); });
}

// Retry follows the same ad and connection rules as the refusal, including its sound.
void FormEndLevel::ButtonRetry() { ButtonNoThanks(); }

void FormEndLevel::OpenRateGame() {
  Show(rateGamePopup, true);
  Show(mrecSlot, false);  // the rectangle would cover the panel
  // Submit stays hidden until a star is tapped, so a rating cannot be sent empty. The stars are
  // dimmed to match.
  Show(rateGameSubmitBtn, false);
  for (auto& img : startImgs)
    if (img) img->color = normStar_;
}

// Lights the stars up to the tapped one: star 3 lights slots 0 to 2 and dims 3 and 4. Each tap
// recolours all of them and sets isGoodRate anew, so the last tap counts; 4 and 5 are good, 3 is
// not.
void FormEndLevel::ButtonRateGame(int star) {
  ButtonFeedback();
  Show(rateGameSubmitBtn, true);
  for (int i = 0; i < static_cast<int>(startImgs.size()); ++i)
    if (Image* img = startImgs[static_cast<size_t>(i)].get()) img->color = i < star ? lightStar_ : normStar_;
  isGoodRate = star > 3;
}

// Any rating closes the panel and moves on; a good one also opens the store page.
void FormEndLevel::RateGame() {
  ButtonFeedback();
  CloseRateGame();
  if (isGoodRate) OpenURL(storePageUrl);
}

// The shared way out for submit and close, so the player goes on to the game with or without a
// rating.
void FormEndLevel::CloseRateGame() {
  Show(rateGamePopup, false);
  GoToScene(ui::Scene::GameUI);
}

}  // namespace tb
