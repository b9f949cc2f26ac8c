// Every tap on the battle gets an answer a player can see. A tap on a wall that
// cannot be chosen, or on a blocked cell, while the battle waits for a tap gives
// that wall or cell a short shake and a soft "no"; a tap that is not taken
// because the opening or an encounter is still running leaves a small ripple
// where the finger touched. The glowing hint walls pulse.
//
// None of this changes what a tap does: the input loop alone decides that.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace tb {

class ChallengeFloor;
class ChallengeWall;

class TapAnswers : public Component {
  TB_COMPONENT(TapAnswers)
 public:
  /// Counters for tests and traces.
  int shakes = 0, ripples = 0;

  void LateUpdate() override;

  void Shake(Node* target);
  void Ripple(Vec3 world);
  /// The cell whose square holds a world point, or null.
  static ChallengeFloor* CellAt(Vec2 world);

 private:
  int acceptedSeen_ = 0;
  float pulseTime_ = 0;
};

}  // namespace tb
