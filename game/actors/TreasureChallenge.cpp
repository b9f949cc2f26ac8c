/*
 * Bobs a pointer to draw attention to the chest, and on death hides it and starts the coin payout,
 * whose callback fades the chest.
 */
#include "game/actors/TreasureChallenge.h"

#include "engine/render/Renderer2D.h"
#include "engine/tween/Tween.h"

namespace tb {

void TreasureChallenge::TurnOnPointer() {
  Node* p = pointer.get();
  if (!p) return;
  p->SetActive(true);
  // Stops an earlier endless bob, which would otherwise run alongside the new one.
  tween::Kill(p);
  const Vec3 at = p->localPosition();
  tween::LocalMoveY(p, at.y + 0.12f, 0.4f).SetEase(tween::Ease::InOutSine).SetLoops(-1, tween::LoopType::Yoyo);
}

void TreasureChallenge::Die() {
  if (pointer) pointer->SetActive(false);
  const Vec3 origin = center ? center->position() : node()->position();
  // A parent scale of 1.5 gives size 1; without a parent it is about 0.67.
  const Vec3 size = node()->parent() ? node()->parent()->localScale() / 1.5f : Vec3{1, 1, 1} / 1.5f;
  StartRoutine(this, PayOut(Currency::Coin, origin, true, size, [chest = rend] {
                 if (chest) chest->color = Color(1, 1, 1, 0.5f);
               }));
}

void TreasureChallenge::RemapRefs(const CloneMap& m) {
  ChallengeEnemy::RemapRefs(m);
  m.Remap(rend);
  m.Remap(center);
  m.Remap(coinBig);
  m.Remap(pointer);
}

}  // namespace tb
