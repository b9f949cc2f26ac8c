/*
 * Recomputes wall choosability when a cell opens: each wall starts choosable and loses that if any
 * cell it joins is currently blocked.
 */
#include "game/battle/ChallengeFloor.h"

#include "game/battle/ChallengeWall.h"

namespace tb {

void ChallengeFloor::Open() {
  isOpen = true;
  for (auto& ref : walls) {
    ChallengeWall* wall = ref.get();
    if (!wall) continue;
    wall->canBeChosen = true;
    for (auto& f : wall->floors)
      if (f && f->isBlocked) wall->canBeChosen = false;
  }
}

void ChallengeFloor::RemapRefs(const CloneMap& m) {
  m.Remap(hightLight);
  m.Remap(target);
  m.Remap(rend);
}

}  // namespace tb
