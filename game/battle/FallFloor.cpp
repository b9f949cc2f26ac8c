/*
 * Turns the first contact made while the piece is active into one GetHitByFloor call; contacts
 * while inactive don't count.
 */
#include "game/battle/FallFloor.h"

#include "game/actors/ChallengePlayer.h"

namespace tb {

void FallFloor::OnContactBegin(Node* /*other*/) {
  if (!canCollide || !node() || !node()->activeInHierarchy()) return;
  canCollide = false;
  if (ChallengePlayer::Exists()) ChallengePlayer::instance->GetHitByFloor();
}

}  // namespace tb
