// Keeps the numbers of a battle readable: every frame, after everything has
// moved, the numbers over the hero, the occupants and the giant bosses that
// would overlap are pushed apart along the shorter way out, each by half. A
// number goes back to its own place as soon as nothing crowds it.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer2D.h"

namespace tb {

/// The box a world-space text covers, in world units.
Bounds2D WorldBox(TextRenderer& text);

class NumberSpacer : public Component {
  TB_COMPONENT(NumberSpacer)
 public:
  /// Room kept between two numbers, world units.
  float gap = 0.06f;

  void LateUpdate() override;
  /// Pushes the given numbers apart now (the battle's own are gathered by LateUpdate).
  void Space(const std::vector<TextRenderer*>& texts);

 private:
  struct Home {
    Ref<TextRenderer> text;
    Vec3 local;
  };
  std::vector<Home> homes_;
};

}  // namespace tb
