/*
 * Switches a wall's hint look and catch piece on and off, tolerating a wall that lacks the
 * picture, marker or piece.
 */
#include "game/battle/ChallengeWall.h"

#include "game/battle/ChallengeFloor.h"

namespace tb {

Color ChallengeWall::color() const { return rend ? rend->color : Color::White(); }

void ChallengeWall::Recommend() {
  if (rend) rend->color = rend->color.WithAlpha(0.3f);
  if (recommend) recommend->SetActive(true);
  isRecommend = true;
}

void ChallengeWall::StopRecommend() {
  // Sets alpha to a flat 1, not to the value before Recommend; the tint itself is kept.
  if (rend) rend->color = rend->color.WithAlpha(1.0f);
  if (recommend) recommend->SetActive(false);
  isRecommend = false;
}

void ChallengeWall::TurnOnFloor() {
  if (fallFloor) fallFloor->SetActive(true);
}

void ChallengeWall::TurnOffFloor() {
  if (fallFloor) fallFloor->SetActive(false);
}

void ChallengeWall::RemapRefs(const CloneMap& m) {
  m.Remap(hightlight);
  m.Remap(recommend);
  m.Remap(rend);
  m.Remap(fallFloor);
}

}  // namespace tb
