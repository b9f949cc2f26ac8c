// Layer numbers of the battle scene's objects. Taps find walls through a
// point query on the wall layer; the falling-floor pieces sit on the ground
// layer so the hero's landing check sees them.
#pragma once

namespace tb {

struct BattleLayers {
  static constexpr int Wall = 8;    // "Wall"
  static constexpr int Ground = 9;  // "Ground"
  static constexpr const char* WallName = "Wall";
  static constexpr const char* GroundName = "Ground";
};

}  // namespace tb
