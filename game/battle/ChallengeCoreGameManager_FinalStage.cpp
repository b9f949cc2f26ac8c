// The final stage on the roof and the goal targets. The hero climbs onto the
// roof, grows to giant size and beats the giant boss (the rules decide who
// wins), opens the treasure, reaches the girl or takes the diamond; a
// treasure or girl in the grid wins the level where it stands.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>

#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/tween/Tween.h"
#include "game/actors/ActorServices.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleGrid.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/EncounterSupport.h"
#include "game/battle/OrthoCamera.h"
#include "game/battle/rules/Rules.h"
#include "game/foundation/Data.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"

namespace tb {

using namespace encounter;

namespace {

// Grow uses this time too, but starts scaling after 0.5 s. When both begin together, the camera
// settles at 1.0 s and the hero reaches full size at 1.5 s.
constexpr float kCamTime = 1.0f;
constexpr float kRoofJumpTime = 0.5f;
constexpr float kTargetDelay = 0.2f;  // from reaching a target to its pay-out
constexpr float kWinDelay = 0.3f;     // from the pay-out to the win

int Columns(const ChallengeLevelManager& b) { return b.currentChallengeLevel.xNumFloor; }
int Rows(const ChallengeLevelManager& b) { return b.currentChallengeLevel.yNumFloor; }

// The halving is done on whole numbers, so an odd column is dropped: 4 rows and 3 columns give 4 +
// 1 - 0.5 = 4.5, the same as with 2 columns.
float RoofY(const ChallengeLevelManager& b) { return static_cast<float>(Rows(b) + Columns(b) / 2) - 0.5f; }

/// The camera over the roof's middle.
void RoofView() {
  ChallengeLevelManager* b = encounter::Builder();
  OrthoCamera* cam = OrthoCamera::Main();
  if (!b || !cam) return;
  tween::MoveX(cam->node(), 0, kCamTime);
  tween::MoveY(cam->node(), RoofY(*b), kCamTime);
}

/// The tower's lowest world height (the bottom edge of its lowest cells).
std::optional<float> TowerBottom(const ChallengeLevelManager& b) {
  // Stays empty when the grid holds no cell, which callers must check. The first cell found is
  // compared with its own height, so no artificial starting value is needed.
  std::optional<float> low;
  for (const auto& row : b.floors)
    for (const Ref<ChallengeFloor>& cell : row)
      if (cell) low = std::min(low.value_or(cell->node()->position().y), cell->node()->position().y);
  return low;
}

/// The whole tower and the roof in view, over the roof's middle. With a bottom bar on the
/// screen the view keeps its top edge and grows, as far as it takes, so the tower's lowest
/// cells stand above the bar. Call after RoofView when both start together: this one's height wins.
void WideView() {
  ChallengeLevelManager* b = encounter::Builder();
  OrthoCamera* cam = OrthoCamera::Main();
  if (!b || !cam) return;
  // The size follows columns plus rows plus one and is divided by the aspect, so a narrow screen
  // gets a larger view. With 3 columns, 4 rows and an aspect of 0.5 it is 8 * 0.87 / 0.5 = 13.92;
  // a 1 by 1 tower gives 5.22 and is raised to 7. An aspect of zero or less counts as 1 to keep
  // the division valid.
  const float k = 0.725f * 1.2f;
  const float aspect = cam->aspect() > 0 ? cam->aspect() : 1.0f;
  const float size = std::max(7.0f, static_cast<float>(Columns(*b) + Rows(*b) + 1) * k / aspect);
  const float share = CameraMovement::BottomHudShare();
  const std::optional<float> bottom = TowerBottom(*b);
  float drawn = size;
  if (share > 0 && bottom) {
    constexpr float kMargin = 0.3f;  // a strip of ground under the lowest cells
    const float top = RoofY(*b) + size;
    // An orthographic size is half the view's height, so the part above the bar is 2 * drawn * (1
    // - share), and it must reach from the top edge to just under the tower. Continuing the 13.92
    // example with the tower's bottom at 0 and a share of 0.4: the top is 18.42, the span 18.72,
    // and the size becomes 18.72 / 1.2 = 15.6. The share must stay below 1.
    drawn = std::max(size, (top - (*bottom - kMargin)) / (2 * (1 - share)));
    // The centre sinks by as much as the size grew, which holds the top edge in place: 18.42 -
    // 15.6 = 2.82. If the size did not grow, the height set by RoofView stands.
    if (drawn > size) tween::MoveY(cam->node(), top - drawn, kCamTime);
  }
  OrthoSizeTo(cam, drawn, kCamTime);
}

// Takes a pointer to the member instead of the clip itself, so the configuration is not touched
// until it is known to exist.
void PlayHeroClip(ClipRef SoundConfig::*clip) {
  ChallengePlayer* h = encounter::Hero();
  if (h && SoundConfig::Exists()) h->PlayAudio(SoundConfig::instance->*clip);
}

void RewardSound() {
  if (SoundManager::Exists()) SoundManager::instance->RewardSound();
}

/// The hero grows to giant size: his local scale times scaleRate times the tower's width.
void Grow(float scaleRate, std::function<void()> grown) {
  ChallengePlayer* hero = encounter::Hero();
  ChallengeLevelManager* b = encounter::Builder();
  if (!hero || !b) return;
  hero->ScaleUp();
  // At the default rate of 0.5 a tower 4 columns wide doubles the hero's size, and one 2 columns
  // wide leaves it as it is.
  const float factor = scaleRate * static_cast<float>(Columns(*b));
  // The scale is read when the delay ends and multiplied, not set to a fixed size, so a second
  // call would enlarge him again. The callback runs after the scaling has finished, which lets the
  // fight or the pay-out begin at full size.
  tween::DelayedCall(0.5f, [factor, grown = std::move(grown)] {
    ChallengePlayer* h = encounter::Hero();
    if (!h) return;
    tween::Scale(h->node(), h->node()->localScale() * factor, kCamTime).OnComplete(grown);
  }).SetLink(hero);
}

/// Onto the roof, keeping the pose he has in the world.
Node* Roof() {
  ChallengeLevelManager* b = encounter::Builder();
  return b ? b->floorAboveAll.get() : nullptr;
}

// Has to run before the climb's LocalJump: its target, such as x = 0.3, is then measured from the
// roof node and not from the hero's former parent.
void ReparentToRoof() {
  ChallengePlayer* h = encounter::Hero();
  Node* roof = Roof();
  if (h && roof) h->node()->SetParent(roof, true);
}

}  // namespace

// Closes the taps, stops the camera's following and hands over to the climb that fits the roof.
// The climbs end in FightBoss, FightRainbow, HitTreasure, HitGirl or ClaimDiamond, and those lead
// to the outcome.
void ChallengeCoreGameManager::FinalStage() {
  canEraseWall = false;
  // The climbs tween the camera themselves, so its follow flags are cleared before any of them
  // starts.
  if (CameraMovement::Exists()) {
    CameraMovement::instance->isFollowTarget = false;
    CameraMovement::instance->isStart = false;
  }
  ChallengeLevelManager* b = encounter::Builder();
  if (!b || !encounter::Hero()) {
    spdlog::error("FinalStage: no level or hero");
    return WinLevel();
  }
  // The rules name what stands on the roof; with nothing there the goal is met at once.
  const RoofTarget roof = SnapshotGrid(*b, *this, encounter::Hero()).roof;
  // Each climb starts through a timer linked to the controller, so none of them begins after the
  // controller has gone.
  auto after = [this](float delay, void (ChallengeCoreGameManager::*climb)()) {
    tween::DelayedCall(delay, [this, climb] { (this->*climb)(); }).SetLink(this);
  };
  switch (roof) {
    case RoofTarget::Boss:
      return after(0.2f, &ChallengeCoreGameManager::BossClimb);
    case RoofTarget::Rainbow:
      return after(0.2f, &ChallengeCoreGameManager::RainbowClimb);
    case RoofTarget::Treasure:
      return after(0.3f, &ChallengeCoreGameManager::TreasureClimb);
    case RoofTarget::Girl:
      return after(0.3f, &ChallengeCoreGameManager::GirlClimb);
    case RoofTarget::Diamond:
      return after(0.3f, &ChallengeCoreGameManager::DiamondClimb);
    default:
      return WinLevel();
  }
}

// The longest climb: jump onto the roof, run to the boss, take its opening attack, fall back,
// grow, then fight. The boss's attack begins 0.5 + 0.2 + 1 = 1.7 s after this call. Each later
// step fetches the hero and the level again, because either may have gone in the meantime.
void ChallengeCoreGameManager::BossClimb() {
  ChallengePlayer* hero = encounter::Hero();
  ChallengeLevelManager* b = encounter::Builder();
  if (!hero || !b || !b->currentBoss) return WinLevel();
  ReparentToRoof();
  hero->JumpUp();
  tween::DelayedCall(0.3f, [] {
    if (ChallengePlayer* h = encounter::Hero()) h->JumpDown();
  }).SetLink(hero);
  RoofView();
  tween::LocalJump(hero->node(), {0.3f, 0, 0}, 0.2f, 1, kRoofJumpTime).OnComplete([this] {
    tween::DelayedCall(0.2f, [this] {
      ChallengePlayer* h = encounter::Hero();
      ChallengeLevelManager* b = encounter::Builder();
      if (!h || !b || !b->currentBoss) return;
      h->Run();
      // Stops him 0.75 left of the boss, so with the boss at x = 2 he runs to 1.25. The run is
      // linear, which keeps its speed even under the running animation.
      const Vec3 to = b->currentBoss->node()->position() - Vec3{0.75f, 0, 0};
      tween::Move(h->node(), to, 1).SetEase(tween::Ease::Linear).OnComplete([this] {
        ChallengePlayer* h = encounter::Hero();
        ChallengeLevelManager* b = encounter::Builder();
        if (!h || !b || !b->currentBoss) return;
        // The boss strikes first and knocks the hero back before he grows.
        h->Idle();
        Ref<BossChallenge> boss = b->currentBoss;
        const AttackAnimData& attack = boss->attackAnimData;
        boss->SetAnimation(attack.anim, true, 1);
        // The attack was started as a loop, so this timer returns the boss to idle after one pass.
        // It is linked to the boss and stops with it.
        tween::DelayedCall(attack.duration, [boss] {
          if (boss) boss->SetAnimation(boss->idleAnim.anim, true, 1);
        }).SetLink(boss.get());
        Blows(
            attack.attackTime,
            [] {
              if (ChallengePlayer* h = encounter::Hero()) h->GetHit();
            },
            [this] {
              ChallengePlayer* h = encounter::Hero();
              if (!h) return;
              h->JumpDownSlow();
              // This opening never calls Die on the hero: the last blow sends him back to x = 0.3
              // on the roof, and the result is left to FightGiant once he has grown.
              tween::LocalJump(h->node(), {0.3f, 0, 0}, 0.1f, 2, kRoofJumpTime).OnComplete([this] {
                // The view widens just now, so it keeps its former size during the run and the
                // boss's attack, then opens while the hero grows.
                WideView();
                Grow(scaleRate, [this] {
                  ChallengeLevelManager* b = encounter::Builder();
                  if (b && b->currentBoss) FightBoss(b->currentBoss.get());
                });
              });
            },
            this);
      });
    }).SetLink(this);
  });
}

// Has no run and no opening attack: the hero lands, grows and goes straight to the fight. The view
// can therefore widen from the start of the jump.
void ChallengeCoreGameManager::RainbowClimb() {
  ChallengePlayer* hero = encounter::Hero();
  ChallengeLevelManager* b = encounter::Builder();
  if (!hero || !b || !b->rainbowBoss) return WinLevel();
  ReparentToRoof();
  hero->JumpUp();
  tween::DelayedCall(0.3f, [] {
    if (ChallengePlayer* h = encounter::Hero()) h->JumpDown();
  }).SetLink(hero);
  RoofView();
  // Follows RoofView on purpose, since both may tween the camera's height and the later one has to
  // win.
  WideView();
  tween::LocalJump(hero->node(), {0.1f, 0, 0}, 0.2f, 1, kRoofJumpTime).OnComplete([this] {
    Grow(scaleRate, [this] {
      ChallengeLevelManager* b = encounter::Builder();
      if (b && b->rainbowBoss) FightRainbow(b->rainbowBoss.get());
    });
  });
}

// The shared climb for targets that don't fight back. The camera starts 0.3 s into the jump and is
// done at 1.3 s; the hero lands at 0.5 s, scales from 1.0 s to 2.0 s, and then the callback runs.
void ChallengeCoreGameManager::ClimbTo(Vec3 roofPos, std::function<void()> grown) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero) return;
  ReparentToRoof();
  hero->JumpUp();
  tween::LocalJump(hero->node(), roofPos, 0.2f, 1, kRoofJumpTime).OnComplete([this, grown = std::move(grown)] {
    Grow(scaleRate, grown);
  });
  tween::DelayedCall(0.3f, [] {
    RoofView();
    WideView();
    if (ChallengePlayer* h = encounter::Hero()) h->JumpDown();
  }).SetLink(hero);
}

void ChallengeCoreGameManager::TreasureClimb() {
  ChallengeLevelManager* b = encounter::Builder();
  if (!b || !b->finalTreasure) return WinLevel();
  ClimbTo({0.3f, 0, 0}, [this] {
    // About 2 s have passed since the first check, so the treasure is looked up again instead of
    // being kept from before the climb.
    ChallengeLevelManager* b = encounter::Builder();
    if (b && b->finalTreasure) HitTreasure(b->finalTreasure.get());
  });
}

void ChallengeCoreGameManager::GirlClimb() {
  ChallengeLevelManager* b = encounter::Builder();
  // A missing girl still ends in the girl's own win, as it does in HitGirl, so the kind of win
  // doesn't depend on whether she is there.
  if (!b || !b->finalGirl) return WinLevelGirl();
  ClimbTo({0.3f, 0, 0}, [this] {
    ChallengeLevelManager* b = encounter::Builder();
    if (b && b->finalGirl) HitGirl(b->finalGirl.get());
  });
}

// The roof diamond is climbed to like the roof treasure, so the goal's target is really taken.
void ChallengeCoreGameManager::DiamondClimb() {
  ChallengeLevelManager* b = encounter::Builder();
  if (!b || !b->finalDiamond) return WinLevel();
  ClimbTo({0.3f, 0, 0}, [this] {
    ChallengeLevelManager* b = encounter::Builder();
    if (b && b->finalDiamond) ClaimDiamond(b->finalDiamond.get());
  });
}

void ChallengeCoreGameManager::FightBoss(BossChallenge* boss) { FightGiant(boss, false); }

void ChallengeCoreGameManager::FightRainbow(BossChallenge* rainbowBoss) { FightGiant(rainbowBoss, true); }

// Asks the rules for the result first and then plays the matching side: the boss's attack up to
// Lose, or the hero's combo through BossWin. A missing hero, boss or level counts as a loss here,
// while the climbs treat a missing target as a win.
void ChallengeCoreGameManager::FightGiant(BossChallenge* boss, bool rainbow) {
  ChallengePlayer* hero = encounter::Hero();
  ChallengeLevelManager* b = encounter::Builder();
  if (!hero || !boss || !b) return Lose();
  TraceEncounter(rainbow ? "RAINBOW" : "BOSS", hero->strength, boss->strength);
  const MeetResult end =
      FinalStageOutcome(rainbow ? RoofTarget::Rainbow : RoofTarget::Boss, hero->strength, boss->strength);
  Ref<BossChallenge> ref(boss);
  if (end.outcome == BattleOutcome::Lost) {
    if (AnimConfig::Exists()) Play(HeroRig(), AnimConfig::instance->baseIdleAnim.anim, true);
    if (boss->bossSkeleton)
      if (auto* r = boss->bossSkeleton->node()->GetComponent<SkeletonRenderer>()) r->orderInLayer = -2;
    const AttackAnimData& attack = boss->attackAnimData;
    // One pass of the looped attack is shown, then the timer below restores the idle animation and
    // records the loss. Its final blow has to fall within that time for the hero to be down before
    // Lose runs.
    boss->SetAnimation(attack.anim, true, 1);
    tween::DelayedCall(attack.duration, [this, ref] {
      if (ref) ref->SetAnimation(ref->idleAnim.anim, true, 1);
      Lose();
    }).SetLink(this);
    auto blow = [ref] {
      if (ref) ref->PlayAudio(ActorServices::SingleAttackAudio());
      if (ChallengePlayer* h = encounter::Hero()) h->GetHit();
    };
    Blows(
        attack.attackTime, blow,
        [blow] {
          blow();
          if (ChallengePlayer* h = encounter::Hero()) h->Die();
        },
        this);
    return;
  }
  // Both leave their parents with their world pose kept, so the gap and the move below don't
  // depend on the roof node.
  hero->node()->SetParent(nullptr, true);
  boss->node()->SetParent(nullptr, true);
  const Vec3 originalPos = hero->node()->position();
  AttackAnimData combo;
  if (AttackAnimManager::Exists()) {
    AttackAnimManager& m = *AttackAnimManager::instance;
    combo = m.GetAttackAnimData(hero->currentWeapon, m.GetComboAnimFight(hero->currentWeapon));
  } else {
    // The fight goes on with a default attack, so the level still reaches its win without the
    // catalogue.
    spdlog::error("no attack catalogue: the hero strikes the boss without an animation");
  }
  const float bossX = boss->node()->position().x;
  // The reach is multiplied by the tower's width because the hero's growth is too. A range of 2 on
  // 3 columns gives (2 - 0.8) * 3 = 3.6, so with a gap of 3 he steps in and stops 2 short of the
  // boss; with a gap of 4 he strikes from where he stands.
  if (bossX - originalPos.x < (combo.range - 0.8f) * static_cast<float>(Columns(*b))) {
    JumpDownPose(HeroRig());
    tween::MoveX(hero->node(), bossX - combo.range, 0.5f).OnComplete([this, combo, ref, originalPos, rainbow] {
      if (ref) BossWin(combo, ref.get(), originalPos, true, rainbow);
    });
    return;
  }
  // He hasn't moved here. Against the giant boss he still plays the 0.3 s return to the place he
  // already holds; against the rainbow boss the win follows as soon as the combo ends.
  BossWin(combo, boss, originalPos, !rainbow, rainbow);
}

void ChallengeCoreGameManager::MiniBossWin(AttackAnimData comboAttack, BossChallenge* boss, Vec3 originalPos,
                                           bool isJumpBack) {
  BossWin(comboAttack, boss, originalPos, isJumpBack, false);
}

void ChallengeCoreGameManager::MiniRainbowWin(AttackAnimData comboAttack, BossChallenge* rainbowBoss, Vec3 originalPos,
                                              bool isJumpBack) {
  BossWin(comboAttack, rainbowBoss, originalPos, isJumpBack, true);
}

// Works like HeroStrike, with the blows running inside a timer for the whole combo, but adds no
// strength and leaves the enemy lists alone: the win comes next whatever they hold.
void ChallengeCoreGameManager::BossWin(const AttackAnimData& comboAttack, BossChallenge* boss, Vec3 originalPos,
                                       bool isJumpBack, bool rainbow) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !boss) return WinLevel();
  Ref<BossChallenge> ref(boss);
  // The common ending of both paths below, with or without the return move. It checks the hero and
  // the level itself, so WinLevel is reached even when one of them has gone.
  auto rest = [this, rainbow] {
    ChallengePlayer* h = encounter::Hero();
    if (const Data* rec = encounter::Record(); h && rec && rec->isSpecialDie) h->EquipWeaponAfterCombo();
    ChallengeLevelManager* b = encounter::Builder();
    if (rainbow && b && b->helpGirl) b->helpGirl->Die();
    WinLevel();
  };
  tween::DelayedCall(comboAttack.duration, [originalPos, isJumpBack, rest] {
    ChallengePlayer* h = encounter::Hero();
    // With no hero left to move back, the ending runs at once and the win isn't lost with him.
    if (!isJumpBack || !h) return rest();
    JumpDownPose(HeroRig(), false);
    tween::MoveX(h->node(), originalPos.x, 0.3f).OnComplete(rest);
  }).SetLink(this);
  Play(HeroRig(), comboAttack.anim, false, 1);
  hero->PlayAudio(NamedClip(comboAttack.attackAudio));
  if (TakeFlame()) hero->ActiveFlame();
  Blows(
      comboAttack.attackTime,
      [ref] {
        if (ref) ref->GetHit();
      },
      [ref] {
        if (!ref) return;
        ref->GetHit();
        ref->Die();
      },
      this);
}

// The target dies 0.2 s after the call and the win follows 0.3 s later, 0.5 s in all. The win
// doesn't depend on the target: if it has gone in the meantime, just its Die is skipped.
void ChallengeCoreGameManager::TakeTargetThenWin(ChallengeEnemy* target, bool girlWin) {
  Ref<ChallengeEnemy> ref(target);
  tween::DelayedCall(kTargetDelay, [this, ref, girlWin] {
    if (ref) ref->Die();
    tween::DelayedCall(kWinDelay, [this, girlWin] { girlWin ? WinLevelGirl() : WinLevel(); }).SetLink(this);
  }).SetLink(this);
}

void ChallengeCoreGameManager::HitTreasure(TreasureChallenge* finalTreasure) {
  ChallengePlayer* hero = encounter::Hero();
  // Reaching this point means the goal is met, so a missing hero or treasure skips the show and
  // goes straight to the win.
  if (!hero || !finalTreasure) return WinLevel();
  RewardSound();
  vibration::Vibrate();
  hero->Dance();
  TakeTargetThenWin(finalTreasure, false);
}

void ChallengeCoreGameManager::HitGirl(GirlChallenge* finalGirl) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !finalGirl) return WinLevelGirl();
  PlayHeroClip(&SoundConfig::hitGirl);
  vibration::Vibrate();
  hero->DanceClub();
  TakeTargetThenWin(finalGirl, true);
}

void ChallengeCoreGameManager::ClaimDiamond(DiamondChallenge* finalDiamond) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !finalDiamond) return WinLevel();
  RewardSound();
  vibration::Vibrate();
  hero->Dance();
  TakeTargetThenWin(finalDiamond, false);
}

// For a treasure in the grid, the hero first stands idle for 0.2 s before the sound and the dance.
// The win therefore comes after 0.2 + 0.2 + 0.3 = 0.7 s, against 0.5 s for the treasure on the
// roof.
void ChallengeCoreGameManager::FightTreasure(TreasureChallenge* treasure) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !treasure) return WinLevel();
  hero->Idle();
  Ref<TreasureChallenge> ref(treasure);
  tween::DelayedCall(kTargetDelay, [this, ref] {
    RewardSound();
    vibration::Vibrate();
    if (ChallengePlayer* h = encounter::Hero()) h->Dance();
    tween::DelayedCall(kTargetDelay, [this, ref] {
      if (ref) ref->Die();
      tween::DelayedCall(kWinDelay, [this] { WinLevel(); }).SetLink(this);
    }).SetLink(this);
  }).SetLink(this);
}

// The celebration starts at once, without the pause FightTreasure makes, so the girl in the grid
// takes the same 0.5 s as the one on the roof.
void ChallengeCoreGameManager::FightGirl(GirlChallenge* girl) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !girl) return WinLevelGirl();
  PlayHeroClip(&SoundConfig::hitGirl);
  vibration::Vibrate();
  hero->DanceClub();
  Ref<GirlChallenge> ref(girl);
  tween::DelayedCall(kTargetDelay, [this, ref] {
    if (ref) ref->Die();
    tween::DelayedCall(kWinDelay, [this] { WinLevelGirl(); }).SetLink(this);
  }).SetLink(this);
}

}  // namespace tb
