// Layer numbers of the battle scene's objects. Taps find walls through a
// point query on the wall layer; the falling-floor pieces sit on the ground
// layer so the hero's landing check sees them.
#pragma once

namespace tb {

struct BattleLayers {
  static constexpr int Wall = 8;    // "Wall"
  static constexpr int Ground = 9;  // "Ground"
  // The standing walls' solid pieces, touched only by the bodies of the beaten, so a
  // body stays in its cell while the intro's throw still flies through the tower.
  static constexpr int TowerSolid = 10;  // "TowerSolid"
  static constexpr int DeadBody = 11;    // "DeadBody"
  static constexpr const char* WallName = "Wall";
  static constexpr const char* GroundName = "Ground";
  static constexpr const char* TowerSolidName = "TowerSolid";
  static constexpr const char* DeadBodyName = "DeadBody";
};

class PhysicsLayers;
class PhysicsWorld;
/// Names the battle's layers and sets which of them touch, in `layers` and, when given,
/// in a world already made.
void SetUpBattleLayers(PhysicsLayers& layers, PhysicsWorld* world = nullptr);

}  // namespace tb
