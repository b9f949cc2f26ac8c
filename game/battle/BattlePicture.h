// Stand-in for the sprite renderer of a cell or wall picture: a colour (the
// material colour) and the component's enabled flag as the picture's switch.
// The render layer's sprite component replaces it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tb {

class BattlePicture : public Component {
  TB_COMPONENT(BattlePicture)
 public:
  Color color = Color::White();
};

}  // namespace tb
