/*
 * Drives the challenge battle screen from its bound nodes. Start fills in the level number and
 * goal, then parks the back button off its place so that ButtonAnimation can slide it in. Awake
 * registers the form as the battle's host, which is how the end of a battle reaches ButtonWin or
 * ButtonLose. The paid buttons note their name in the save record, ask for a rewarded ad and do
 * their work in its first callback; the second callback is empty, so without a reward the battle
 * is left as it was.
 */
#include "game/ui/FormChallenge.h"

#include "game/shop/ButtonGiftCoin.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTweens.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/GoalNames.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/services/AdsManager.h"
#include "game/ui/ChallengeRules.h"
#include "game/ui/FormEndLevelChallenge.h"
#include "game/ui/PopupChallengeMenu.h"
#include "game/ui/Screens.h"

namespace tb {

namespace {

// Null when there is no manager or no loaded save, so each caller tests it. The pointer leads into
// the manager's own data: writes change the live record, and the ad callbacks fetch it again
// instead of holding it while the ad plays.
Data* ChallengeRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

void ChallengePulse() {
  if (VibrationManager::Exists()) VibrationManager::instance->Vibrate();
}

// Takes a pointer to a SoundManager method, so the check for a live manager stands in one place.
void ChallengeSound(void (SoundManager::*s)()) {
  if (SoundManager::Exists()) (SoundManager::instance->*s)();
}

}  // namespace

void FormChallenge::Bind(UiBinder& b) {
  b.Bind(buttonBackTransform, "Top/ButtonBack");
  b.Bind(currentLevelPanelTransform, "Top/CurrentLevel");
  b.Bind(levelText, "Top/CurrentLevel/LevelBadge/Text");
  b.Bind(levelType, "Top/CurrentLevel/Goal");
  b.Bind(bottomBar, "Bottom");
  b.Bind(buttonRestartTransform, "Bottom/ButtonRestart");
  b.Bind(buttonPowerUpTransform, "Bottom/ButtonPowerX2");
  b.Bind(buttonSkipTransform, "Bottom/ButtonSkip");
  // The buttons give their own pulse and sound, in the order each handler needs.
  b.OnClick("Top/ButtonBack", this, [this] { ButtonBack(); });
  b.OnClick("Bottom/ButtonRestart", this, [this] { ButtonRestart(); });
  b.OnClick("Bottom/ButtonPowerX2", this, [this] { ButtonPowerX2(); });
  b.OnClick("Bottom/ButtonSkip", this, [this] { ButtonSkip(); });
  // This button is built in code, not bound from the layout, so a checking pass must skip it or it
  // would add nodes.
  if (!b.checking()) AddGiftCoinButton(node(), ButtonGiftCoin::Place::Challenge);
  const nlohmann::json& d = b.Data();
  if (d.contains("buttonOffset")) {
    // A value of the wrong type is reported and the default offset of 400 stays in force.
    if (!d["buttonOffset"].is_number())
      b.DataError("buttonOffset", "expected a number of canvas units");
    else
      buttonOffset = d["buttonOffset"].get<float>();
  }
}

void FormChallenge::RemapRefs(const CloneMap& m) {
  // A Ref bound in Bind has to be listed here as well, or a cloned screen would go on pointing at
  // the source's nodes.
  for (Ref<Node>* r : {&buttonBackTransform, &buttonRestartTransform, &buttonPowerUpTransform, &buttonSkipTransform,
                       &currentLevelPanelTransform})
    m.Remap(*r);
  m.Remap(levelText);
  m.Remap(levelType);
  m.Remap(bottomBar);
}

// Share of the visible height taken by the bottom bar, from 0 to 0.5. With a canvas 1920 high and
// an inset of 120, bottom is -840 and room is 1800; a bar whose top is at -480 gives 360 / 1800 =
// 0.2. A missing or hidden bar gives 0.
float FormChallenge::BottomHudShare() const {
  const RectTransform* bar = bottomBar.get();
  const Canvas* canvas = bar ? bar->canvas() : nullptr;
  if (!canvas || !bar->node()->activeInHierarchy()) return 0;
  // The camera already draws above the banner's room: measure the bar against what is left.
  const float bottom = -canvas->size().y * 0.5f + canvas->bottomInset;
  const float room = canvas->size().y * 0.5f - bottom;
  // An inset as tall as the canvas leaves no room, and the division below needs a positive one.
  if (room <= 0) return 0;
  return std::clamp((bar->CanvasRect().max.y - bottom) / room, 0.0f, 0.5f);
}

void FormChallenge::Awake() {
  FormBase::Awake();
  SetBattleHost(this, this);
}

void FormChallenge::Start() {
  const Data* d = ChallengeRecord();
  // The stored level counts from 0 and the label from 1, so a record at 4 reads "Challenge 5".
  // Without a record it reads as the first level.
  const int c = d ? d->challengeLevel : 0;
  if (levelText) levelText->text = "Challenge " + std::to_string(c + 1);
  // The goal of the level the builder made; the authored list when there is no builder.
  std::optional<ChallengeType> goal;
  if (ChallengeLevelManager::Exists())
    goal = ChallengeLevelManager::instance->currentChallengeLevel.challengeType;
  else if (c >= 0 && c < static_cast<int>(Content().challengeLevels.size()))
    goal = Content().challengeLevels[static_cast<size_t>(c)].challengeType;
  // With no goal found, or a goal without a name, the layout's own text stays.
  if (levelType && goal) {
    const char* name = ChallengeGoalName(*goal);
    if (*name) levelType->text = name;
  }
  // The resting place must be saved before the button is moved. With an offset of 400, a button
  // resting at x = 60 starts at -340.
  if (RectTransform* r = buttonBackTransform ? GetRect(buttonBackTransform.get()) : nullptr) {
    backHome_ = r->anchoredPosition;
    parked_ = true;
    r->anchoredPosition = backHome_ - Vec2{buttonOffset, 0};
  }
  ButtonAnimation();
}

void FormChallenge::ButtonAnimation() {
  RectTransform* r = buttonBackTransform ? GetRect(buttonBackTransform.get()) : nullptr;
  // Until Start has parked the button backHome_ is still zero, and the slide would take it to the
  // wrong place.
  if (!r || !parked_) return;
  // The target is the saved place, not a step from the current one, so a repeated call still ends
  // at the same spot.
  tween::AnchorPosTo(r, backHome_, 0.8f).SetEase(tween::Ease::OutBack).SetLink(r->node());
}

// Both outcomes lead to the same end screen; nothing about the result is passed on from here.
void FormChallenge::ButtonWin() { ChangeToEndLevelChallenge(); }
void FormChallenge::ButtonLose() { ChangeToEndLevelChallenge(); }
void FormChallenge::ChangeToEndLevelChallenge() { GoToScene(ui::Scene::EndLevelChallenge); }

void FormChallenge::ButtonBack() {
  ChallengePulse();
  ChallengeSound(&SoundManager::ClickPopup);
  GoToScene(ui::Scene::Home);
}

void FormChallenge::BackHome() {
  ChallengePulse();
  ChallengeSound(&SoundManager::ClickButton);
  GoToScene(ui::Scene::Home);
}

void FormChallenge::ButtonRestart() {
  ChallengePulse();
  ChallengeSound(&SoundManager::ClickPopup);
  // Written before the ad is requested, so the record already names the button while the ad runs.
  if (Data* d = ChallengeRecord()) d->rewardAdsButtonName = "challenge_restart";
  AdsManager::ShowRewardedAd(
      "challenge",
      [] {
        ChallengeSound(&SoundManager::CollectSound);
        // Loading the same scene again is the restart. The callback captures nothing, so it does
        // not depend on this form still being there.
        GoToScene(ui::Scene::Challenge);
      },
      [] {});
}

void FormChallenge::ButtonSkip() {
  ChallengePulse();
  ChallengeSound(&SoundManager::ClickPopup);
  if (Data* d = ChallengeRecord()) d->rewardAdsButtonName = "challenge_skip";
  AdsManager::ShowRewardedAd(
      "challenge",
      [] {
        ChallengeSound(&SoundManager::CollectSound);
        if (Data* d = ChallengeRecord()) {
          // Static, so one generator is made at the first skip and carries on through later ones.
          static Random random = Random::Make();
          // Runs before the scene is loaded again, so the next Start reads the record as the skip
          // left it.
          SkipChallengeLevel(*d, static_cast<int>(Content().challengeLevels.size()), random);
        }
        GoToScene(ui::Scene::Challenge);
      },
      [] {});
}

void FormChallenge::ButtonPowerX2() {
  ChallengePulse();
  ChallengeSound(&SoundManager::ClickPopup);
  if (Data* d = ChallengeRecord()) d->rewardAdsButtonName = "challenge_power";
  AdsManager::ShowRewardedAd(
      "challenge",
      [] {
        ChallengePulse();
        ChallengeSound(&SoundManager::CollectSound);
        // The hero may be gone by the time the ad ends; then only the pulse and sound are given.
        if (!ChallengePlayer::Exists()) return;
        ChallengePlayer* hero = ChallengePlayer::instance;
        hero->PowerUp();
        // The increase asked for is the hero's own strength, read after PowerUp: at 30 it asks for
        // 30 more.
        hero->IncreaseStrength(hero->strength);
      },
      [] {});
}

void FormChallenge::ButtonUnlockChallenge() {
  if (Data* d = ChallengeRecord()) d->rewardAdsButtonName = "home_unlock_challenge";
  // Unlike the other ad callbacks this one touches the form, so it holds a Ref and tests it before
  // use.
  Ref<FormChallenge> self(this);
  AdsManager::ShowRewardedAd(
      "home",
      [self] {
        ChallengePulse();
        ChallengeSound(&SoundManager::RewardSound);
        // Unlocks just the level the record stands at; the battle then starts in this scene,
        // without a reload.
        if (Data* d = ChallengeRecord()) d->challengeLevelUnlock = d->challengeLevel;
        if (ChallengeCoreGameManager::Exists()) ChallengeCoreGameManager::instance->StartGame();
        if (self) self->ButtonAnimation();
      },
      [] {});
}

void FormChallenge::ButtonCloseChallengePopup() {
  ChallengePulse();
  ChallengeSound(&SoundManager::ClickButton);
}

// ChangeToEndLevelChallenge goes to the form registered here, so this has to run before a battle
// can end.
void RegisterChallengeScreens() {
  UiScreens::RegisterNamedPopup<PopupChallengeMenu>(kPopupChallengeMenu, "popup_challenge_menu");
  UiScreens::RegisterForm<FormEndLevelChallenge>(ui::Scene::EndLevelChallenge, "end_level_challenge");
}

}  // namespace tb
