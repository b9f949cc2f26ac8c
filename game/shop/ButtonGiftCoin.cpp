/*
 * Shows a badge with either the no-bonus mark or a running countdown, and sells more bonus time
 * for a rewarded advertisement. The end time in DataManager::giftCoinTimestamp is the state all of
 * it turns on: ReloadUI picks the badge from it, Update counts down to it and Claim moves it. Once
 * the time has run out, Update goes back to ReloadUI, which turns the countdown off.
 * AddGiftCoinButton builds the nodes, binds them and makes the first ReloadUI call.
 */
#include "game/shop/ButtonGiftCoin.h"

#include <spdlog/spdlog.h>

#include "engine/core/Clock.h"
#include "engine/core/Trace.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/foundation/InternetManager.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/services/AdsManager.h"
#include "game/shop/RewardRules.h"
#include "game/shop/ShopCommon.h"
#include "game/ui/UiLayout.h"

namespace tb {

namespace {

void SetCanEraseWall(bool on) {
  if (ChallengeCoreGameManager::Exists()) ChallengeCoreGameManager::instance->canEraseWall = on;
}

}  // namespace

void ButtonGiftCoin::ReloadUI() {
  const bool running = DataManager::Exists() && DataManager::instance->IsGiftCoinPeriod();
  shopui::Show(textNoBonus, !running);
  shopui::Show(textTimeGiftCoin, running);
  // Set before the call below, because Update returns at once while this flag is false.
  counting_ = running;
  if (running) Update();
}

void ButtonGiftCoin::Update() {
  if (!counting_ || !DataManager::Exists()) return;
  const double left = DataManager::instance->giftCoinTimestamp - Clock::NowSeconds();
  if (left <= 0) {
    ReloadUI();
    return;
  }
  const std::string text = FormatCountdown(left, true);
  // Written only on a change, so frames that format to the same text leave the label alone.
  if (timeText && timeText->text != text) timeText->text = text;
}

void ButtonGiftCoin::OpenPopup() {
  SetCanEraseWall(false);  // no wall taps while the offer is open
  shopui::Show(popUpGiftCoin, true);
  InternetManager::CheckInternetConnection();
}

void ButtonGiftCoin::ClosePopup() {
  shopui::Show(popUpGiftCoin, false);
  if (ChallengeCoreGameManager::Exists()) SetCanEraseWall(true);
}

// The advertisement ends later, so the callback holds a Ref and tests it before use. The place is
// turned into a plain bool beforehand, which the callback keeps as its own copy.
void ButtonGiftCoin::Claim(const char* buttonName, const char* placement) {
  shopui::SetRewardAdsButton(buttonName);
  Ref<ButtonGiftCoin> self(this);
  const bool challenge = place == Place::Challenge;
  AdsManager::ShowRewardedAd(
      placement,
      [self, challenge] {
        if (!self) return;
        self->ClosePopup();
        if (challenge) SetCanEraseWall(true);
        if (SoundManager::Exists()) SoundManager::instance->RewardSound();
        if (DataManager::Exists()) {
          DataManager& dm = *DataManager::instance;
          // The stored value is an absolute end time in seconds, not a length. Extend gets the old
          // end as well as the present time, and ReloadUI must come after this line because it
          // reads the new end.
          dm.giftCoinTimestamp = gift::Extend(dm.giftCoinTimestamp, Clock::NowSeconds());
          Trace::Event("gift_coin", {{"left", dm.giftCoinTimestamp - Clock::NowSeconds()}});
        }
        self->ReloadUI();
      },
      nullptr);
}

void ButtonGiftCoin::OnClickClaimRewardIngame() { Claim("ingame_bonus_coin", "ingame"); }
void ButtonGiftCoin::OnClickClaimRewardHome() { Claim("home_bonus_coin", "home"); }
void ButtonGiftCoin::OnClickClaimRewardChallenge() { Claim("challenge_bonus_coin", "challenge"); }

void ButtonGiftCoin::RemapRefs(const CloneMap& m) {
  m.Remap(textNoBonus);
  m.Remap(textTimeGiftCoin);
  m.Remap(popUpGiftCoin);
  m.Remap(timeText);
  m.Remap(popupEffect);
}

// Returns null when the layout or the screen root is missing, so callers have to test the result.
// Failed bindings are logged further down, and the button is still returned.
ButtonGiftCoin* AddGiftCoinButton(Node* screenRoot, ButtonGiftCoin::Place place) {
  const UiLayoutDoc* doc = UiLayouts::Get("gift_coin");
  if (!doc || !screenRoot) {
    spdlog::error("gift coin: the layout \"gift_coin\" is not loaded");
    return nullptr;
  }
  Node* root = UiLayouts::Build(*doc, screenRoot);
  auto* g = root->AddComponent<ButtonGiftCoin>();
  g->place = place;
  UiBinder b(root, "gift_coin", &doc->root);
  b.Bind(g->textNoBonus, "ButtonGiftCoin/Badge/NoBonus");
  // The Time node is bound twice: as a Node to show or hide it, and as a Text to write the
  // countdown.
  b.Bind(g->textTimeGiftCoin, "ButtonGiftCoin/Badge/Time");
  b.Bind(g->timeText, "ButtonGiftCoin/Badge/Time");
  b.Bind(g->popUpGiftCoin, "PopupGiftCoin");
  if (Node* popup = g->popUpGiftCoin.get()) {
    auto* fx = popup->AddComponent<PopupEffect>();
    b.Bind(fx->panelTransform, "PopupGiftCoin/Panel");
  }
  b.OnClick("ButtonGiftCoin", g, [g] { g->OnClickGiftCoin(); });
  b.OnClick("PopupGiftCoin/Panel/ButtonClose", g, [g] { g->ClosePopup(); });
  b.OnClick("PopupGiftCoin/Panel/ButtonClaim", g, [g] {
    // The place is read at the click, so a change made after building still picks the right
    // advertisement placement.
    switch (g->place) {
      case ButtonGiftCoin::Place::Home:
        g->OnClickClaimRewardHome();
        break;
      case ButtonGiftCoin::Place::Ingame:
        g->OnClickClaimRewardIngame();
        break;
      case ButtonGiftCoin::Place::Challenge:
        g->OnClickClaimRewardChallenge();
        break;
    }
  });
  for (const std::string& e : b.errors()) spdlog::error("gift coin: {}", e);
  g->ReloadUI();
  return g;
}

}  // namespace tb
