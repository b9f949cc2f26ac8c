// Pickups, obstacles and the grid diamond: what the hero takes or loses when
// he reaches a cell that holds no opponent. The amounts are the rules'
// strength arithmetic; the hero shows the change.
#include <spdlog/spdlog.h>

#include "engine/tween/Tween.h"
#include "game/actors/ActorServices.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleHost.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/EncounterSupport.h"
#include "game/battle/rules/Rules.h"
#include "game/foundation/Data.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/services/AdsManager.h"

namespace tb {

using namespace encounter;

namespace {

constexpr float kHitDelay = 0.1f;   // the first blow of an obstacle
constexpr float kPassDelay = 0.2f;  // then the pass (or the death)
constexpr float kTakeDelay = 0.2f;  // a weapon's or item's strength lands
constexpr float kNextDelay = 0.5f;  // from a pickup's removal to the next step

void PlayHeroClip(ClipRef SoundConfig::*clip) {
  ChallengePlayer* h = encounter::Hero();
  if (h && SoundConfig::Exists()) h->PlayAudio(SoundConfig::instance->*clip);
}

/// The weapon catalogue knows this id; without a catalogue every id is taken as it is.
bool KnownWeapon(int weaponId) {
  if (!AnimConfig::Exists()) return true;
  const auto& all = AnimConfig::instance->allWeaponsScript.allWeapons;
  return weaponId >= 0 && weaponId < static_cast<int>(all.size());
}

/// EquipWeapon with the catalogue check; an unknown id is logged and the hero keeps his weapon.
void Equip(int weaponId) {
  ChallengePlayer* h = encounter::Hero();
  if (!h) return;
  if (!KnownWeapon(weaponId)) {
    spdlog::error("weapon pickup: no weapon {} in the catalogue", weaponId);
    return;
  }
  h->EquipWeapon(weaponId);
}

/// What IncreaseStrength must add so the hero ends where the rules say.
int Gain(int strength, long long n) { return AddStrength(strength, n) - strength; }

}  // namespace

void ChallengeCoreGameManager::FightWeapon(WeaponChallenge* weapon) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !weapon) return ResumePlay();
  hero->Idle();
  Equip(weapon->weaponId);
  vibration::Vibrate();
  PlayHeroClip(&SoundConfig::hitWeapon);
  Ref<WeaponChallenge> ref(weapon);
  tween::DelayedCall(kTakeDelay, [this, ref] {
    ChallengePlayer* h = encounter::Hero();
    if (h && ref) h->IncreaseStrength(Gain(h->strength, ref->strength));
    if (ref) ref->Die();
    ContinueOrFinish();
  }).SetLink(this);
}

void ChallengeCoreGameManager::FightWeaponAd(WeaponAdChallenge* weaponAd) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !weaponAd) return ResumePlay();
  hero->Idle();
  Data* rec = encounter::Record();
  if (rec) {
    rec->weaponOfferId = weaponAd->weaponId;
    rec->weaponOfferStrength = weaponAd->strength;
  }
  const BattleHost* host = RegisteredBattleHost();
  const bool challengeHud = host && host->HasChallengeHud();
  const char* placement = challengeHud ? "challenge" : "ingame";
  if (rec) rec->rewardAdsButtonName = challengeHud ? "challenge_bonus_weapon" : "ingame_bonus_weapon";
  // The answer may come after the battle is gone: both callbacks check the manager and the pickup.
  Ref<WeaponAdChallenge> ref(weaponAd);
  Ref<ChallengeCoreGameManager> self(this);
  auto onFinish = [this, self, ref] {
    ChallengePlayer* h = encounter::Hero();
    if (!self || !h || !ref) return;
    Equip(ref->weaponId);
    vibration::Vibrate();
    PlayHeroClip(&SoundConfig::hitWeapon);
    if (SoundManager::Exists()) SoundManager::instance->CollectSound();
    if (AnimConfig::Exists()) Play(HeroRig(), AnimConfig::instance->danceAnim.anim, true);
    h->IncreaseStrength(Gain(h->strength, ref->strength));
    MiniHitWeaponAd(ref.get());
  };
  auto onFail = [this, self, ref] {
    if (self && ref) MiniHitWeaponAd(ref.get());
  };
  AdsManager::ShowRewardedAd(placement, onFinish, onFail);
}

void ChallengeCoreGameManager::MiniHitWeaponAd(WeaponAdChallenge* weaponAd) {
  if (weaponAd) weaponAd->Die();
  tween::DelayedCall(kNextDelay, [this] { ContinueOrFinish(); }).SetLink(this);
}

void ChallengeCoreGameManager::FightStickSkin(StickSkinChallenge* stickSkin) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !stickSkin) return ResumePlay();
  hero->Idle();
  // The offer owns the flow until it closes; without one the offer is declined on the spot.
  if (BattleHost* host = RegisteredBattleHost(); host && host->ShowStickSkinOffer(stickSkin)) return;
  MiniFightStickSkin(stickSkin);
}

void ChallengeCoreGameManager::MiniFightStickSkin(StickSkinChallenge* stickSkin) {
  if (stickSkin) stickSkin->Die();
  tween::DelayedCall(kNextDelay, [this] {
    if (ChallengePlayer* h = encounter::Hero()) h->PlayWeaponIdle();
    ContinueOrFinish();
  }).SetLink(this);
}

void ChallengeCoreGameManager::FightObs(ObsChallenge* obs) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !obs) return ResumePlay();
  hero->Idle();
  Ref<ObsChallenge> ref(obs);
  tween::DelayedCall(kHitDelay, [this, ref] {
    ChallengePlayer* h = encounter::Hero();
    if (!h || !ref) return;
    h->GetHit();
    ref->PlayAudio(ActorServices::SingleAttackAudio());
    tween::DelayedCall(kPassDelay, [this, ref] {
      ChallengePlayer* h = encounter::Hero();
      if (!h || !ref) return;
      const MeetResult m = Meet({OppositeType::OBSTACLE, ref->enemyId, ref->strength}, h->strength);
      if (m.outcome == BattleOutcome::Lost) {
        ref->PlayAudio(ActorServices::SingleAttackAudio());
        h->GetHit();
        h->Die();
        return Lose();
      }
      ref->Die();
      h->GetHit();
      ref->PlayAudio(ActorServices::SingleAttackAudio());
      h->DecreaseStrength(m.countDown);
      if (!LevelCleared()) return ResumePlay();
      tween::DelayedCall(kNextDelay, [this] { FinalStage(); }).SetLink(this);
    }).SetLink(this);
  }).SetLink(this);
}

void ChallengeCoreGameManager::FightDivObs(DivObsChallenge* divObs) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !divObs) return ResumePlay();
  hero->Idle();
  Ref<DivObsChallenge> ref(divObs);
  tween::DelayedCall(kHitDelay, [this, ref] {
    ChallengePlayer* h = encounter::Hero();
    if (!h || !ref) return;
    h->GetHit();
    ref->PlayAudio(ActorServices::SingleAttackAudio());
    tween::DelayedCall(kPassDelay, [this, ref] {
      ChallengePlayer* h = encounter::Hero();
      if (!h || !ref) return;
      const MeetResult m = Meet({OppositeType::DIV_OBS, ref->enemyId, ref->strength}, h->strength);
      ref->Die();
      h->GetHit();
      ref->PlayAudio(ActorServices::SingleAttackAudio());
      h->DecreaseStrength(m.countDown);
      if (!LevelCleared()) return ResumePlay();
      tween::DelayedCall(kNextDelay, [this] { FinalStage(); }).SetLink(this);
    }).SetLink(this);
  }).SetLink(this);
}

void ChallengeCoreGameManager::FightItem(ItemChallenge* item) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !item) return ResumePlay();
  hero->Idle();
  Ref<ItemChallenge> ref(item);
  tween::DelayedCall(kTakeDelay, [this, ref] {
    ChallengePlayer* h = encounter::Hero();
    if (h && ref) {
      PlayHeroClip(&SoundConfig::hitItemAudio);
      vibration::Vibrate();
      h->Dance();
      const int s = h->strength;
      h->IncreaseStrength(MultiplyStrength(s, ref->strength) - s);
      ref->Die();
    }
    tween::DelayedCall(kNextDelay, [this] { ContinueOrFinish(); }).SetLink(this);
  }).SetLink(this);
}

void ChallengeCoreGameManager::FightDiamond(DiamondChallenge* diamond) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !diamond) return ResumePlay();
  vibration::Vibrate();
  if (SoundManager::Exists()) SoundManager::instance->RewardSound();
  hero->Dance();
  diamond->Die();
  // The main-game level's number, also in a challenge: that level's diamond cell is blocked from now on.
  if (Data* rec = encounter::Record()) rec->diamonLevelClaimed.push_back(rec->level);
  tween::DelayedCall(kNextDelay, [this] { ContinueOrFinish(); }).SetLink(this);
}

}  // namespace tb
