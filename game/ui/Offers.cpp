/*
 * Runs the offers that stand between the player and a battle, and starts play once they are
 * settled. Turning down the challenge invitation, or showing the skin offer, leads to the weapon
 * choice, and closing the weapon choice starts the battle. Paid offers note the button's name in
 * the saved record, show a rewarded ad and grant the reward inside its first callback; the second
 * callback is empty, so the popup then stays as it was. The pickup offer is separate: it holds a
 * skin met on the grid and passes it back to the challenge manager when it closes.
 */
#include "game/ui/Offers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#include "engine/core/Node.h"
#include "engine/ui/Graphic.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/WeaponChallenge.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/services/AdsManager.h"
#include "game/ui/FormGame.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

namespace tb {

namespace {

Data* OfferRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

// Null when the current form is not the main game's HUD. Callers use this to tell the main game
// from a challenge.
FormGame* MainHud() {
  if (!UIManager::Exists()) return nullptr;
  return dynamic_cast<FormGame*>(UIManager::instance->form.get());
}

}  // namespace

bool DrawWeaponChoice(int weaponCount, Random& random, int& left, int& right, int& bonus) {
  // Ids are drawn from 1 up, so id 0 is never offered. With two weapons only id 1 could be drawn
  // and the loop below would never end; with three the pair is always 1 and 2. On false the
  // outputs are left unchanged.
  if (weaponCount < 3) return false;
  left = random.Range(1, weaponCount);
  do {
    right = random.Range(1, weaponCount);
  } while (right == left);
  bonus = random.Range(5, 11);
  return true;
}

// ------------------------------------------------------------------ weapon choice

void PopupChooseWeaponChallenge::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(leftWeaponIcon, "Panel/Left/Icon");
  b.Bind(rightWeaponIcon, "Panel/Right/Icon");
  b.Bind(leftBonus, "Panel/Left/Bonus");
  b.Bind(rightBonus, "Panel/Right/Bonus");
  b.OnClick("Panel/Left/ButtonLeftWeapon", this, [this] { ButtonLeftWeapon(); });
  b.OnClick("Panel/Right/ButtonRightWeapon", this, [this] { ButtonRightWeapon(); });
  b.OnClick("Panel/ButtonClose", this, [this] { Close(); });
}

void PopupChooseWeaponChallenge::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  m.Remap(leftWeaponIcon);
  m.Remap(rightWeaponIcon);
  m.Remap(leftBonus);
  m.Remap(rightBonus);
}

void PopupChooseWeaponChallenge::ShowIcon(Image* icon, int weaponId) {
  if (!icon || !AnimConfig::Exists()) return;
  const auto& all = AnimConfig::instance->allWeaponsScript.allWeapons;
  // The id is used as an index into the animation catalogue, whereas the draw is based on the
  // count in the data manager, so the range is checked here too. An id outside it keeps the old
  // picture.
  if (weaponId < 0 || weaponId >= static_cast<int>(all.size())) return;
  icon->spriteName = all[static_cast<size_t>(weaponId)].weaponSprite;
  // Longer side 250 units, the drawings are square.
  GetRect(icon->node())->sizeDelta = {250, 250};
}

void PopupChooseWeaponChallenge::Show() {
  PopupBase::Show();
  // One generator serves all showings, so a new popup continues the series instead of starting
  // another.
  static Random random = Random::Make();
  const int n = DataManager::Exists() ? static_cast<int>(DataManager::instance->weaponData.skinDatas.size()) : 0;
  if (!DrawWeaponChoice(n, random, leftWeaponID, rightWeaponID, bonusStrength)) {
    // Too few weapons for a choice: nothing to offer, so play starts at once.
    spdlog::warn("weapon choice: the weapon catalogue holds {} records, at least 3 are needed", n);
    Close();
    return;
  }
  ShowIcon(leftWeaponIcon.get(), leftWeaponID);
  ShowIcon(rightWeaponIcon.get(), rightWeaponID);
  const std::string bonus = "+" + std::to_string(bonusStrength);
  if (leftBonus) leftBonus->text = bonus;
  if (rightBonus) rightBonus->text = bonus;
}

void PopupChooseWeaponChallenge::Choose(int weaponId) {
  if (SoundManager::Exists()) SoundManager::instance->ClickPopup();
  if (Data* d = OfferRecord()) d->rewardAdsButtonName = "ingame_choose_weapon";
  Ref<PopupChooseWeaponChallenge> self(this);
  // Copied now, so the reward is the bonus the player saw even if the popup draws again before the
  // ad ends.
  const int bonus = bonusStrength;
  AdsManager::ShowRewardedAd(
      "ingame",
      [self, weaponId, bonus] {
        // The hero is rewarded whether or not the popup still exists; self is needed only to close
        // it.
        if (ChallengePlayer::Exists()) {
          ChallengePlayer* hero = ChallengePlayer::instance;
          int id = weaponId;
          if (AnimConfig::Exists()) id = AnimConfig::instance->GetWeapon(weaponId).weaponID;
          hero->EquipWeapon(id);
          hero->IncreaseStrength(bonus);
        }
        // Closing starts the battle, so it comes after the weapon and the strength have been
        // given.
        if (self) self->Close();
        if (SoundManager::Exists()) SoundManager::instance->CollectSound();
        vibration::Vibrate();
      },
      [] {});
}

void PopupChooseWeaponChallenge::Close() {
  // Read before the base class closes the popup. Closing a popup that is not showing must not
  // start the battle a second time.
  const bool wasShowing = isShowing;
  PopupBase::Close();
  if (!wasShowing) return;
  // The form on screen decides how play begins: the main HUD animates its buttons and starts the
  // main game, a challenge form starts the challenge, and any other form starts nothing.
  if (FormGame* hud = MainHud()) {
    hud->ButtonAnimation();
    if (ChallengeCoreGameManager::Exists()) ChallengeCoreGameManager::instance->StartGameMainGame();
  } else if (ChallengeCoreGameManager::Exists() && UIManager::Exists() && UIManager::instance->form &&
             dynamic_cast<FormChallenge*>(UIManager::instance->form.get())) {
    ChallengeCoreGameManager::instance->StartGame();
  }
}

// ------------------------------------------------------------------ challenge invitation

void PopupOfferChallenge::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(levelText, "Panel/Card/Level");
  b.OnClick("Panel/ButtonAccept", this, [this] { AcceptChallenge(); });
  b.OnClick("Panel/ButtonClose", this, [this] { Close(); });
}

void PopupOfferChallenge::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  for (auto& r : challengeLevelGOs) m.Remap(r);
  m.Remap(levelText);
}

void PopupOfferChallenge::Show() {
  PopupBase::Show();
  const Data* d = OfferRecord();
  challengeLevel = d ? d->currentShowChallenge : 0;
  // Five cards, one per offered challenge level; past them a random one.
  constexpr int kCards = 5;
  static Random random = Random::Make();
  // Records 0 to 4 are used as they are, so 4 reads "Challenge 5". From 5 on, a random level from
  // 0 to 4 is offered.
  if (challengeLevel > 4) challengeLevel = random.Range(0, kCards);
  if (levelText) levelText->text = "Challenge " + std::to_string(challengeLevel + 1);
}

void PopupOfferChallenge::AcceptChallenge() {
  if (Data* d = OfferRecord()) d->rewardAdsButtonName = "ingame_play_challenge";
  Ref<PopupOfferChallenge> self(this);
  AdsManager::ShowRewardedAd(
      "ingame",
      [self] {
        const int level = self ? self->challengeLevel : 0;
        if (self) {
          // Calls the base class directly, because this popup's own Close would open the weapon
          // choice just as the scene is being left.
          self->PopupBase::Close();
        }
        if (Data* d = OfferRecord()) {
          // The counter moves to the next offer while challengeLevel keeps the one to play: with 2
          // stored, level 2 is played and 3 is offered next. Both are written before the scene
          // changes.
          d->currentShowChallenge += 1;
          d->challengeLevel = level;
        }
        GoToScene(ui::Scene::Challenge);
        if (SoundManager::Exists()) SoundManager::instance->CollectSound();
      },
      [] {});
}

// Declining the invitation leads on to the weapon choice, which in turn starts the battle.
void PopupOfferChallenge::Close() {
  PopupBase::Close();
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::ChooseWeaponChallenge);
}

// ------------------------------------------------------------------ skin offer

void PopupSkinOffer::Show() {
  isShowing = true;
  node()->SetActive(true);
  Close();
}

void PopupSkinOffer::Close() {
  isShowing = false;
  node()->SetActive(false);
  if (UIManager::Exists()) UIManager::instance->ShowPopup(ui::PopupType::ChooseWeaponChallenge);
}

// ------------------------------------------------------------------ skin pickup offer

void PopupWeaponOfferChallenge::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(stickSkinImg, "Panel/Skin");
  b.OnClick("Panel/ButtonTry", this, [this] { ButtonTry(); });
  b.OnClick("Panel/ButtonEquip", this, [this] { ButtonEquip(); });
}

void PopupWeaponOfferChallenge::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  m.Remap(stickSkinImg);
  m.Remap(stickSkin);
}

void PopupWeaponOfferChallenge::InitStickSkin(StickSkinChallenge* newStickSkin) {
  // Stored before the checks, because the buttons and Close need the pickup even when there is no
  // picture to set.
  stickSkin = Ref<StickSkinChallenge>(newStickSkin);
  if (!stickSkinImg || !newStickSkin || !DataManager::Exists()) return;
  for (const SkinData& s : DataManager::instance->bodyData.skinDatas)
    if (s.id == newStickSkin->skinId) stickSkinImg->spriteName = s.sprite;
}

// Puts the skin on the hero without writing to the saved record; ButtonEquip is the one that
// unlocks it. Close comes last because it clears stickSkin.
void PopupWeaponOfferChallenge::ButtonTry() {
  if (stickSkin && ChallengePlayer::Exists()) ChallengePlayer::instance->ChangeSkin(stickSkin->skinId);
  Close();
}

void PopupWeaponOfferChallenge::ButtonEquip() {
  // Without the main HUD the offer counts as part of a challenge, which changes both the recorded
  // button name and the ad placement.
  const bool challenge = MainHud() == nullptr;
  if (Data* d = OfferRecord()) d->rewardAdsButtonName = challenge ? "challenge_bonus_skin" : "ingame_bonus_skin";
  Ref<PopupWeaponOfferChallenge> self(this);
  AdsManager::ShowRewardedAd(
      challenge ? "challenge" : "ingame",
      [self] {
        if (!self || !self->stickSkin) return;
        const int id = self->stickSkin->skinId;
        if (Data* d = OfferRecord()) {
          if (id >= 0) {
            // The unlock list grows to fit the id. With 5 entries and id 7 it becomes 8 long, and
            // slots 5 and 6 stay locked.
            if (static_cast<size_t>(id) >= d->listBodyUnlocked.size())
              d->listBodyUnlocked.resize(static_cast<size_t>(id) + 1);
            d->listBodyUnlocked[static_cast<size_t>(id)] = true;
          }
          d->currentBodyId = id;
        }
        if (ChallengePlayer::Exists()) ChallengePlayer::instance->ChangeSkin(id);
        self->Close();
      },
      [] {});
}

void PopupWeaponOfferChallenge::Close() {
  const bool wasShowing = isShowing;
  PopupBase::Close();
  // The pickup is taken out and the member cleared before the hand-over, so a repeated Close has
  // nothing left to pass on. The manager gets it only if the popup was really showing.
  StickSkinChallenge* s = stickSkin.get();
  stickSkin = {};
  if (wasShowing && s && ChallengeCoreGameManager::Exists()) ChallengeCoreGameManager::instance->MiniFightStickSkin(s);
}

// Has to run before these popups are first requested. The weapon choice is registered under its
// PopupType, the other three under the name constants from the header.
void RegisterOfferPopups() {
  UiScreens::RegisterPopup<PopupChooseWeaponChallenge>(ui::PopupType::ChooseWeaponChallenge,
                                                       "popup_choose_weapon_challenge");
  UiScreens::RegisterNamedPopup<PopupOfferChallenge>(kPopupOfferChallenge, "popup_offer_challenge");
  UiScreens::RegisterNamedPopup<PopupSkinOffer>(kPopupSkinOffer, "popup_skin_offer");
  UiScreens::RegisterNamedPopup<PopupWeaponOfferChallenge>(kPopupWeaponOffer, "popup_weapon_offer");
}

}  // namespace tb
