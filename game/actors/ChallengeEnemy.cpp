/*
 * Cell occupants share these steps: Setup stores and shows the number, Die releases the cell and
 * hides the number, and PayOut runs as a coroutine that launches reward icons. The coins are not
 * credited by the coroutine itself but by a callback handed to each flight.
 */
#include "game/actors/ChallengeEnemy.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/Renderer2D.h"
#include "engine/tween/Tween.h"
#include "game/battle/ChallengeFloor.h"

namespace tb {

// The id is kept even for a kind without a number, but `strength` then stays as it was.
void ChallengeEnemy::Setup(int newStrength, int newEnemyId) {
  enemyId = newEnemyId;
  if (!strengthText) return;
  strength = newStrength;
  ShowText(std::to_string(newStrength));
  // A pickup that adds nothing shows no number: a "0" would read as a trap.
  const bool pickup = enemyType == OppositeType::TREASURE || enemyType == OppositeType::STICK_SKIN ||
                      enemyType == OppositeType::WEAPON || enemyType == OppositeType::WEAPON_AD;
  if (pickup && newStrength == 0) strengthText->node()->SetActive(false);
}

void ChallengeEnemy::Die() {
  // A roof occupant has no cell; a cell already handed to someone else is left alone.
  if (ChallengeFloor* cell = currentFloor.get(); cell && cell->enemy.raw() == this) cell->enemy.Reset();
  if (strengthText) strengthText->node()->SetActive(false);
}

void ChallengeEnemy::JumpUp() { PlayAudio(ActorServices::GrabAudio()); }

void ChallengeEnemy::JumpDown() { PlayAudio(ActorServices::GrabAudio()); }

void ChallengeEnemy::PlayAudio(const SoundClip& newClip) { ActorServices::Play(audioSource.get(), newClip); }

void ChallengeEnemy::RemapRefs(const CloneMap& m) {
  m.Remap(strengthText);
  m.Remap(currentFloor);
  m.Remap(audioSource);
}

void ChallengeEnemy::ShowText(const std::string& text) {
  if (strengthText) strengthText->text = text;
}

void ChallengeEnemy::CreditPayoutIcon() { ActorServices::Credit(Currency::Coin, kPayoutCoins); }

Routine ChallengeEnemy::PayOut(Currency icon, Vec3 origin, bool scaled, Vec3 size, std::function<void()> afterLast) {
  const Vec3 des = ActorServices::CurrencyIcon(Currency::Coin);
  for (int i = 0; i < kPayoutIcons; ++i) {
    // The first icon leaves without a wait, so launches fall at about 0, 0.1, 0.2, 0.3 and 0.4 s,
    // and together they credit 5 x 20 = 100 coins.
    if (i > 0) co_await WaitSeconds{kPayoutInterval};
    if (scaled)
      ActorServices::FlyRewardSingleScale(icon, origin, des, size, kSpawnTime, kFlyTime, CreditPayoutIcon);
    else
      ActorServices::FlyRewardSingle(icon, origin, des, kSpawnTime, kFlyTime, CreditPayoutIcon);
  }
  // This follows the last launch directly and does not wait for that flight to end.
  if (afterLast) afterLast();
}

void ChallengeEnemy::ShrinkAndHide(float duration) {
  Node* n = node();
  // The scale stays at 0 after hiding, so showing the node again also needs its scale restored.
  tween::Scale(n, 0.0f, duration).OnComplete([n] { n->SetActive(false); });
}

}  // namespace tb
