// The hidden solid piece under a cell that catches the hero when he falls
// into the start cell in a level intro. Only the first contact counts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/physics/Physics2D.h"

namespace tb {

class FallFloor : public Component, public ContactListener2D {
  TB_COMPONENT(FallFloor)
 public:
  /// Extent of the solid piece in local units.
  Vec2 size{1.425f, 0.1f};

  // Ready again each time a copy first becomes active.
  void Awake() override { canCollide = true; }
  /// Called by the collider glue when something starts touching the piece.
  void OnContactBegin(Node* other);
  void OnContactBegin2D(const Contact2D& c) override { OnContactBegin(c.otherNode); }
  bool CanCollide() const { return canCollide; }

 private:
  bool canCollide = true;
};

}  // namespace tb
