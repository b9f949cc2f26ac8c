/*
 * Drives the main-game battle screen and acts as the battle's host. Start records where the HUD
 * belongs, moves it off-screen, picks the level from the save and passes it to StartChallengeMode,
 * which chooses one opening element; ButtonAnimation later slides the HUD back to the recorded
 * places. The restart, power and skip buttons act only in the reward callback of an ad. The
 * outcome methods store isWin in the save before they change to the end scene.
 */
#include "game/ui/FormGame.h"

#include "game/battle/GoalNames.h"
#include "game/shop/ButtonGiftCoin.h"
#include "game/ui/FormChallenge.h"

#include "engine/ui/Graphic.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/ui/Offers.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/Trace.h"
#include "engine/ui/UiTweens.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/services/AdsManager.h"

namespace tb {

namespace {
// Null without a DataManager or a save. The pointer leads into the live record, so writes through
// it count at once; Record gives the same data for reading only.
Data* MutableRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}
const Data* Record() { return MutableRecord(); }
}  // namespace

void FormGame::Bind(UiBinder& b) {
  b.Bind(buttonBackTransform, "Top/ButtonBack");
  b.Bind(currentLevelTransform, "Top/CurrentLevel");
  b.Bind(levelText, "Top/CurrentLevel/LevelBadge/Text");
  b.Bind(levelType, "Top/CurrentLevel/Goal");
  b.Bind(buttonRestartTransform, "Top/Left/ButtonRestart");
  b.Bind(buttonPowerX2Transform, "Right/ButtonPowerX2");
  b.Bind(buttonSkipTransform, "Right/ButtonSkip");
  b.Bind(touchTutorial, "TouchTutorial");
  b.OnClick("Top/ButtonBack", this, [this] { ButtonBack(); });
  b.OnClick("Top/Left/ButtonRestart", this, [this] { ButtonRestart(); });
  b.OnClick("Right/ButtonPowerX2", this, [this] { ButtonPowerX2(); });
  b.OnClick("Right/ButtonSkip", this, [this] { ButtonSkip(); });
  b.OnClick("TouchTutorial/Card/ButtonCloseTouchTutor", this, [this] { CloseTouchTutor(); });
  // These scene values are optional. A missing key keeps the default from the class, and a value
  // of the wrong type is reported and also leaves the default in place.
  const nlohmann::json& d = b.Data();
  if (d.contains("diamondGoalText")) {
    if (!d["diamondGoalText"].is_string())
      b.DataError("diamondGoalText", "expected a text");
    else
      diamondGoalText = d["diamondGoalText"].get<std::string>();
  }
  for (auto [key, field] : {std::pair{"buttonOffset", &buttonOffset}, std::pair{"panelOffset", &panelOffset}}) {
    if (!d.contains(key)) continue;
    if (!d[key].is_number())
      b.DataError(key, "expected a number of canvas units");
    else
      *field = d[key].get<float>();
  }
  if (!b.checking()) AddGiftCoinButton(node(), ButtonGiftCoin::Place::Ingame);
}

// Node and text references must be listed here to be remapped; homes_ is not, as it is filled only
// in Start.
void FormGame::RemapRefs(const CloneMap& m) {
  for (Ref<Node>* r : {&currentLevelTransform, &buttonBackTransform, &buttonRestartTransform, &buttonPowerX2Transform,
                       &buttonSkipTransform, &buttonCoinX2Transform, &touchTutorial})
    m.Remap(*r);
  m.Remap(levelText);
  m.Remap(levelType);
}

// Gives the share of the usable height that the top HUD covers, from 0 to 0.5. With a canvas 1000
// high and a bottom inset of 100, top is 500 and the room is 900; a lowest edge at 320 gives 180 /
// 900 = 0.2.
float FormGame::TopHudShare() const {
  const Canvas* canvas = node() ? GetRect(node())->canvas() : nullptr;
  if (!canvas) return 0;
  // The lowest drawn edge of the HUD along the top: the side buttons (they slide in sideways, so
  // their height is their resting one), the level panel and the gift-coin button with its badge.
  std::optional<float> lowest;
  auto measure = [&lowest](Node* n) {
    // Hidden elements take no room, so a button switched off in the scene doesn't push the result
    // up.
    if (!n || !n->activeInHierarchy()) return;
    for (const Graphic* g : n->GetComponentsInChildren<Graphic>()) {
      const RectTransform* rt = g->node()->GetComponent<RectTransform>();
      if (!rt || !g->isActiveAndEnabled()) continue;
      const float y = rt->CanvasRect().min.y;
      // value_or lets the first edge found stand as the minimum, so no made-up starting value can
      // slip into the result.
      lowest = std::min(lowest.value_or(y), y);
    }
  };
  for (const Ref<Node>* r : {&buttonBackTransform, &buttonRestartTransform, &buttonPowerX2Transform,
                             &buttonSkipTransform, &buttonCoinX2Transform, &currentLevelTransform})
    measure(r->get());
  measure(node()->Find("GiftCoin/ButtonGiftCoin"));
  // Nothing drawn along the top means no share at all.
  if (!lowest) return 0;
  // The camera already draws above the banner's room: measure against what is left.
  const float top = canvas->size().y * 0.5f;
  const float room = top - (-top + canvas->bottomInset);
  // Guards the division below against an inset as tall as the canvas.
  if (room <= 0) return 0;
  return std::clamp((top - *lowest) / room, 0.0f, 0.5f);
}

void FormGame::Awake() {
  FormBase::Awake();
  // Registered in Awake so that the host is known before Start picks the level.
  SetBattleHost(this, this);
}

// The diamond levels take their text from the scene data, all others from LevelGoalText. An
// unknown type gives an empty text there, which is logged and returned as it is.
std::string FormGame::GoalText(ChallengeType type, const std::string& diamondText) {
  if (type == ChallengeType::CLAIM_THE_DIAMOND) return diamondText;
  const char* text = LevelGoalText(type);
  if (!*text) spdlog::error("FormGame: unknown level type {}", static_cast<int>(type));
  return text;
}

// A battle asked for on the command line plays at once: no tutorial, no offers.
static bool CommandLineBattle() { return BattleLaunch::Get().active; }

// True from level index 2, the third level, on; a battle from the command line never holds.
bool FormGame::HoldsPlayStart() const {
  const Data* d = Record();
  return d && d->level >= 2 && !CommandLineBattle();
}

void FormGame::Start() {
  // The HUD waits off-screen until ButtonAnimation brings it to its authored place.
  auto park = [this](Ref<Node>& r, Vec2 offset) {
    if (!r) return;
    RectTransform* rt = GetRect(r.get());
    // The place must be recorded before the shift in the next line, or ButtonAnimation would bring
    // the element back to its off-screen spot.
    homes_.push_back({Ref<RectTransform>(rt), rt->anchoredPosition});
    rt->anchoredPosition = rt->anchoredPosition + offset;
  };
  // Left-hand buttons wait to the left, right-hand ones to the right and the level panel above, so
  // each slides in from its own edge.
  park(buttonBackTransform, {-buttonOffset, 0});
  park(buttonRestartTransform, {-buttonOffset, 0});
  for (Ref<Node>* r : {&buttonPowerX2Transform, &buttonSkipTransform, &buttonCoinX2Transform})
    park(*r, {buttonOffset, 0});
  park(currentLevelTransform, {0, panelOffset});
  if (touchTutorial) touchTutorial->SetActive(false);
  const Data* d = Record();
  if (levelText && d) levelText->text = "Level " + std::to_string(d->level + 1);
  const GameContent& c = Content();
  const int n = static_cast<int>(c.mainLevels.size());
  if (!d || n == 0) {
    ButtonAnimation();  // nothing to open with: the HUD comes in at once
    return;
  }
  // level keeps counting past the authored list, and realLevel then names the level to play. With
  // 50 levels, level 49 opens index 49, while level 50 opens whatever realLevel holds.
  const int index = d->level < n ? d->level : d->realLevel;
  if (index < 0 || index >= n) {
    spdlog::error("FormGame: main-game level {} is not defined ({} levels)", index + 1, n);
    return;
  }
  StartChallengeMode(c.mainLevels[static_cast<size_t>(index)]);
}

// Sets the goal text even without a save, but the choice of an opening needs the record and is
// skipped without one.
void FormGame::StartChallengeMode(const ChallengeLevelScriptable& currentLevel) {
  if (levelType) levelType->text = GoalText(currentLevel.challengeType, diamondGoalText);
  Data* d = DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
  if (!d) return;
  // A command-line battle gets None, so its HUD comes in at once and nothing waits for a tap.
  opening = CommandLineBattle() ? OpeningElement::None : ChooseOpeningElement(d->level, d->challengeOfferShowChallenge);
  Trace::Event("opening", {{"level", d->level + 1}, {"element", OpeningElementName(opening)}});
  switch (opening) {
    case OpeningElement::None:
      ButtonAnimation();
      break;
    case OpeningElement::TouchTutorial:
      // The HUD stays off-screen while the tutorial is up; CloseTouchTutor brings it in.
      if (touchTutorial) touchTutorial->SetActive(true);
      break;
    case OpeningElement::ChallengeOffer:
      if (UIManager::Exists()) UIManager::instance->ShowPopup(std::string(kPopupOfferChallenge));
      break;
    case OpeningElement::SkinOffer:
      // The skin offer closes itself at once and hands over to the weapon choice.
      if (UIManager::Exists()) UIManager::instance->ShowPopup(std::string(kPopupSkinOffer));
      break;
  }
}

// Moves to the recorded places, not by a distance, so a repeated call still ends at the same spot.
void FormGame::ButtonAnimation() {
  for (const auto& [rect, home] : homes_)
    if (rect) tween::AnchorPosTo(rect.get(), home, 0.8f).SetEase(tween::Ease::OutBack);
}

// Closing the tutorial also starts the battle, after the HUD has been sent on its way in.
void FormGame::CloseTouchTutor() {
  if (SoundManager::Exists()) SoundManager::instance->CollectSound();
  if (touchTutorial) touchTutorial->SetActive(false);
  ButtonAnimation();
  if (ChallengeCoreGameManager::Exists()) ChallengeCoreGameManager::instance->StartGameMainGame();
}

void FormGame::ButtonRestart() {
  ButtonFeedback(&SoundManager::ClickPopup);
  if (Data* d = MutableRecord()) d->rewardAdsButtonName = "ingame_restart";
  AdsManager::ShowRewardedAd(
      "ingame",
      [] {
        if (SoundManager::Exists()) SoundManager::instance->CollectSound();
        // Opens the battle scene again with the level in the save untouched, so the same level is
        // played.
        GoToScene(ui::Scene::GameUI);
      },
      [] {});
}

void FormGame::ButtonPowerX2() {
  ButtonFeedback(&SoundManager::ClickPopup);
  if (Data* d = MutableRecord()) d->rewardAdsButtonName = "ingame_power";
  AdsManager::ShowRewardedAd(
      "ingame",
      [] {
        if (SoundManager::Exists()) SoundManager::instance->CollectSound();
        // The battle may have lost its hero while the ad was showing, so it is looked up again
        // here and not captured before.
        if (!ChallengePlayer::Exists()) return;
        ChallengePlayer* hero = ChallengePlayer::instance;
        hero->PowerUp();
        // The amount passed is the hero's own strength, read after PowerUp has run.
        hero->IncreaseStrength(hero->strength);
      },
      [] {});
}

void FormGame::ButtonSkip() {
  ButtonFeedback(&SoundManager::ClickPopup);
  if (Data* d = MutableRecord()) d->rewardAdsButtonName = "ingame_skip";
  AdsManager::ShowRewardedAd(
      "ingame",
      [] {
        Data* d = MutableRecord();
        if (!d) return;
        if (SoundManager::Exists()) SoundManager::instance->CollectSound();
        // Made on the first skip and kept, so later skips continue one random sequence instead of
        // starting a new one.
        static Random random = Random::Make();
        // The save must move on before the scene is opened again, as Start reads the level from
        // it.
        SkipLevel(*d, static_cast<int>(Content().mainLevels.size()), true, random);
        GoToScene(ui::Scene::GameUI);
      },
      [] {});
}

void FormGame::ButtonBack() {
  ButtonFeedback(&SoundManager::ClickPopup);
  const Data* d = Record();
  // The first two levels, or a missing save, lead Home without an ad.
  if (!d || d->level < 2) {
    GoToScene(ui::Scene::Home);
    return;
  }
  AdsManager::ShowSmoothInter("ingame", [] { GoToScene(ui::Scene::Home); });
}

void FormGame::ButtonWin() {
  // Stored before the change of scene so that the result is in the save when the next screen
  // opens.
  if (Data* d = MutableRecord()) d->isWin = true;
  GoToScene(ui::Scene::EndLevel);
}

void FormGame::ButtonLose() {
  if (Data* d = MutableRecord()) d->isWin = false;
  GoToScene(ui::Scene::EndLevel);
}

void FormGame::ChangeToEndLevelChallenge() { GoToScene(ui::Scene::EndLevelChallenge); }

// Returns true only when the popup is up and has been given the stick. On false no choice is
// pending, so the caller mustn't wait for one.
bool FormGame::ShowStickSkinOffer(StickSkinChallenge* stickSkin) {
  // Unattended battles (the command line's, autoplay) decline the offer, as nobody would answer it.
  if (!UIManager::Exists() || !stickSkin || CommandLineBattle() || BattleLaunch::Get().autoplay) return false;
  auto* popup =
      dynamic_cast<PopupWeaponOfferChallenge*>(UIManager::instance->ShowPopup(std::string(kPopupWeaponOffer)));
  // Covers both no popup and one of another type, since the cast gives null in either case.
  if (!popup) return false;
  popup->InitStickSkin(stickSkin);
  return true;
}

void RegisterBattleScreens() {
  UiScreens::RegisterForm<FormGame>(ui::Scene::GameUI, "game");
  UiScreens::RegisterForm<FormChallenge>(ui::Scene::Challenge, "challenge");
}

}  // namespace tb
