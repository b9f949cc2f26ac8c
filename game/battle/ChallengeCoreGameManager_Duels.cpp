// Duels with stick men and monsters. The winner is known at once (the rules'
// strength comparison); the rest is who strikes, with which attack, when each
// blow lands and what follows the last one.
#include <spdlog/spdlog.h>

#include "engine/core/Node.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/tween/Tween.h"
#include "game/actors/ActorServices.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/EncounterSupport.h"
#include "game/battle/rules/Rules.h"
#include "game/foundation/Data.h"

namespace tb {

using namespace encounter;

namespace {

constexpr float kStepTime = 0.3f;   // stepping in, jumping back
constexpr float kStepSlack = 0.8f;  // an attack reaches this far beyond the gap

/// The attacker must step in first when its reach is longer than twice the gap plus the slack.
bool MustStepIn(float range, float targetX, float attackerX) { return range > 2 * (targetX - attackerX + kStepSlack); }

// Counts just the entries whose reference still resolves, so an object that has gone but was not
// erased from the list doesn't influence the choice of attack.
size_t Live(const std::vector<Ref<Node>>& list) {
  size_t n = 0;
  for (const Ref<Node>& x : list) n += x ? 1 : 0;
  return n;
}

/// What IncreaseStrength must add so the hero ends where the rules say.
int Gain(int strength, int n) { return AddStrength(strength, n) - strength; }

}  // namespace

// Settles the duel before anything moves, then lets the stronger side attack. The attack goes
// straight to MiniStickWin or MiniStickLose, or first through a 0.3 s step. A missing hero or
// stick hands control back through ResumePlay, because the encounter starts with taps closed.
void ChallengeCoreGameManager::FightStick(StickChallenge* stick) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !stick) return ResumePlay();
  // The stick leaves its parent with its world pose kept, so a parent that moves or goes away no
  // longer takes it along.
  stick->node()->SetParent(nullptr, true);
  const Vec3 originalPos = hero->node()->position();
  const float stickX = stick->node()->position().x;
  Ref<StickChallenge> ref(stick);
  if (HeroIsStronger(hero->strength, stick->strength)) {
    // The stick is still counted here, since HeroStrike takes it off the lists at the last blow.
    // The opponent being fought is therefore part of the number that picks the attack.
    const AttackAnimData data = ChooseHeroAttack(Live(allFightEnemies), hero->currentWeapon);
    // With a gap of 1 the limit is 2 * (1 + 0.8) = 3.6: a range of 3 strikes from where he stands,
    // a range of 4.2 moves him to 4.2 / 3 = 1.4 left of the stick. The last argument of
    // MiniStickWin records whether he moved and so has to go back.
    if (MustStepIn(data.range, stickX, originalPos.x)) {
      JumpDownPose(HeroRig());
      tween::MoveX(hero->node(), stickX - data.range / 3, kStepTime).OnComplete([this, data, ref, originalPos] {
        if (ref) MiniStickWin(data, ref.get(), originalPos, true);
      });
    } else {
      MiniStickWin(data, stick, originalPos, false);
    }
    return;
  }
  // The losing side mirrors the winning one: the attack comes from the stick's own weapon data,
  // and the stick moves to a third of the range right of the hero.
  const AttackAnimData data = ChooseRandomAttack(stick->weaponData);
  if (MustStepIn(data.range, stickX, originalPos.x)) {
    JumpDownPose(stick->enemySkeleton.get());
    tween::MoveX(stick->node(), originalPos.x + data.range / 3, kStepTime).OnComplete([this, data, ref, originalPos] {
      if (ref) MiniStickLose(data, ref.get(), originalPos, true);
    });
  } else {
    MiniStickLose(data, stick, originalPos, false);
  }
}

void ChallengeCoreGameManager::MiniStickWin(AttackAnimData attackAnimData, StickChallenge* stick, Vec3 originalPos,
                                            bool isJumpBack) {
  HeroStrike(attackAnimData, stick, originalPos, isJumpBack);
}

// HeroStrike needs nothing specific to a stick or a monster, so both kinds of duel share its
// timing and its clean-up.
void ChallengeCoreGameManager::MiniMonsterWin(AttackAnimData attackAnimData, MonsterChallenge* monster,
                                              Vec3 originalPos, bool isJumpBack) {
  HeroStrike(attackAnimData, monster, originalPos, isJumpBack);
}

// Starts two timelines at once: one timer for the whole attack, which leads to WrapUpWin, and the
// blows inside it. The last blow has to land before the duration ends, because WrapUpWin asks
// LevelCleared and the target leaves the lists at that blow.
void ChallengeCoreGameManager::HeroStrike(const AttackAnimData& attackAnimData, ChallengeEnemy* target,
                                          Vec3 originalPos, bool isJumpBack) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !target) return ResumePlay();
  Ref<ChallengeEnemy> ref(target);
  tween::DelayedCall(attackAnimData.duration, [this, originalPos, isJumpBack] {
    ChallengePlayer* h = encounter::Hero();
    if (!h) return;
    // Without a step the hero still stands in his place, so the return move is skipped.
    if (!isJumpBack) return WrapUpWin();
    JumpDownPose(HeroRig());
    tween::MoveX(h->node(), originalPos.x, kStepTime).OnComplete([this] { WrapUpWin(); });
  }).SetLink(this);
  hero->PlayAudio(NamedClip(attackAnimData.attackAudio));
  Play(HeroRig(), attackAnimData.anim, false, 1);
  if (TakeFlame()) hero->ActiveFlame();
  Blows(
      attackAnimData.attackTime,
      [ref] {
        if (ref) ref->GetHit();
      },
      [this, ref] {
        ChallengePlayer* h = encounter::Hero();
        if (!ref || !h) return;
        ref->GetHit();
        // IncreaseStrength takes an amount to add while the rules give a total, so the difference
        // is passed: if the rules turn 10 into 15, it gets 5. The target's strength is read before
        // Die is called on it.
        h->IncreaseStrength(Gain(h->strength, ref->strength));
        ref->Die();
        RemoveFightEnemy(ref.get());
      },
      this);
}

// Exactly one of two things follows a won duel: the final stage, with taps still closed, or the
// idle pose and ResumePlay, which opens them again.
void ChallengeCoreGameManager::WrapUpWin() {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero) return;
  if (const Data* rec = encounter::Record(); rec && rec->isSpecialDie) hero->EquipWeaponAfterCombo();
  if (LevelCleared()) return FinalStage();
  hero->Idle();
  ResumePlay();
}

void ChallengeCoreGameManager::MiniStickLose(AttackAnimData attackAnimData, StickChallenge* stick, Vec3 originalPos,
                                             bool isJumpBack) {
  if (!stick) return;
  Ref<StickChallenge> ref(stick);
  tween::DelayedCall(attackAnimData.duration, [this, ref, originalPos, isJumpBack] {
    // The loser was settled before the first blow, so the loss is recorded even if the stick has
    // gone by the time its attack ends.
    if (!ref) return Lose();
    if (!isJumpBack) {
      ref->Win();
      return Lose();
    }
    JumpDownPose(ref->enemySkeleton.get());
    tween::MoveX(ref->node(), originalPos.x, kStepTime).OnComplete([this, ref] {
      if (ref) ref->Win();
      Lose();
    });
  }).SetLink(this);
  stick->PlayAudio(NamedClip(attackAnimData.attackAudio));
  Play(stick->enemySkeleton.get(), attackAnimData.anim, false, 1);
  Blows(
      attackAnimData.attackTime,
      [] {
        if (ChallengePlayer* h = encounter::Hero()) h->GetHit();
      },
      [this, ref] {
        auto finish = [] {
          if (ChallengePlayer* h = encounter::Hero()) {
            h->GetHit();
            h->Die();
          }
        };
        // The order of the test matters: TakeFlame is not called when there is no stick to show
        // the flame. With a flame the hero's last hit and death come 0.3 s later, while the timer
        // that leads to Lose keeps running from the start of the attack.
        if (ref && TakeFlame()) {
          ref->ActiveFlame();
          tween::DelayedCall(0.3f, finish).SetLink(this);
        } else {
          finish();
        }
      },
      this);
}

// Both results share the monster's opening attack and differ at its last blow: it either kills the
// hero or starts his counterattack through PlayerAttackMonster.
void ChallengeCoreGameManager::FightMonster(MonsterChallenge* monster) {
  ChallengePlayer* hero = encounter::Hero();
  if (!hero || !monster) return ResumePlay();
  if (AnimConfig::Exists()) Play(HeroRig(), AnimConfig::instance->baseIdleAnim.anim, true);
  Ref<MonsterChallenge> ref(monster);
  const AttackAnimData& attack = monster->attackAnimData;
  SkeletonAnimation* rig = monster->monsterSekeleton.get();
  // Decided once, so the timer and the blows set up below follow the same result.
  const bool heroWins = HeroIsStronger(hero->strength, monster->strength);
  // The monster always strikes first.
  if (!heroWins && rig)
    if (auto* r = rig->node()->GetComponent<SkeletonRenderer>()) r->orderInLayer = -2;
  // The attack is started as a loop, so the timer below has to put the idle animation back after
  // one pass. In a lost duel the same timer also ends the battle.
  Play(rig, attack.anim, true);
  tween::DelayedCall(attack.duration, [this, ref, heroWins] {
    if (ref) Play(ref->monsterSekeleton.get(), ref->idleAnim.anim, true);
    if (!heroWins) Lose();
  }).SetLink(this);
  auto blow = [ref] {
    if (ref) ref->PlayAudio(ActorServices::SingleAttackAudio());
    if (ChallengePlayer* h = encounter::Hero()) h->GetHit();
  };
  if (!heroWins) {
    Blows(
        attack.attackTime, blow,
        [blow] {
          blow();
          if (ChallengePlayer* h = encounter::Hero()) h->Die();
        },
        this);
    return;
  }
  Blows(
      attack.attackTime, blow,
      [this, ref] {
        ChallengePlayer* h = encounter::Hero();
        if (!h) return;
        if (ref) ref->PlayAudio(ActorServices::SingleAttackAudio());
        h->JumpDown();
        // Taken before the recoil of 0.5, so it is the place he returns to after the
        // counterattack: from x = 1 he is pushed to 0.5 and ends at 1 again.
        const Vec3 originalPos = h->node()->position();
        tween::MoveX(h->node(), originalPos.x - 0.5f, kStepTime).OnComplete([this, ref, originalPos] {
          if (ref) PlayerAttackMonster(ref.get(), originalPos);
        });
      },
      this);
}

void ChallengeCoreGameManager::PlayerAttackMonster(MonsterChallenge* monster, Vec3 originalPos) {
  Ref<MonsterChallenge> ref(monster);
  tween::DelayedCall(0.2f, [this, ref, originalPos] {
    ChallengePlayer* hero = encounter::Hero();
    if (!hero || !ref) return;
    const AttackAnimData data = ChooseHeroAttack(Live(allFightEnemies), hero->currentWeapon);
    const float monsterX = ref->node()->position().x;
    // The gap is measured from the recoiled place, so it is 0.5 wider and the limit 1 higher: a
    // gap of 1 became 1.5, and the limit 4.6 instead of 3.6. Both paths ask for the jump back,
    // since the recoil has already moved him even when he doesn't step in.
    if (!MustStepIn(data.range, monsterX, hero->node()->position().x))
      return MiniMonsterWin(data, ref.get(), originalPos, true);
    JumpDownPose(HeroRig());
    tween::MoveX(hero->node(), monsterX - data.range / 3, kStepTime).OnComplete([this, data, ref, originalPos] {
      if (ref) MiniMonsterWin(data, ref.get(), originalPos, true);
    });
  }).SetLink(this);
}

}  // namespace tb
