// The tap tutorial's marker: a pointing hand in the world that glides to the
// glowing wall the player should tap and presses it, over and over, while the
// tutorial step is shown (the battle controller switches its node on and off).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace tb {

class ChallengeWall;

class TutorialHand : public Component {
  TB_COMPONENT(TutorialHand)
 public:
  /// Seconds of one glide, press and rest.
  static constexpr float kCycle = 1.6f;
  /// Where the glide starts, from the wall (world units).
  Vec2 approach{0.9f, -0.8f};

  void OnEnable() override;
  void LateUpdate() override;

  /// The wall the hand points at: the hinted wall of the hero's cell nearest to him,
  /// else any hinted wall; null when nothing is hinted.
  static ChallengeWall* Target();
  /// The fingertip's place and the hand's press scale at `t` seconds into a cycle.
  static void Pose(float t, Vec2 wall, Vec2 approach, Vec2* tip, float* scale);
  /// True while the fingertip rests pressed on the wall.
  bool pressing() const { return pressing_; }

 private:
  float t_ = 0;
  bool pressing_ = false;
};

/// A hand node under `parent` (or at the root), drawn in the world over the walls, inactive.
Node* MakeTutorialHand(const char* name, Node* parent = nullptr);

}  // namespace tb
