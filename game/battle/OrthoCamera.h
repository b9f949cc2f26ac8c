// Minimal main camera of the battle scene: the node named "Main Camera"
// carries this component; its node's position is the camera's position.
// The render layer's camera takes its place.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"

namespace tb {

class OrthoCamera : public Component {
  TB_COMPONENT(OrthoCamera)
 public:
  static constexpr const char* MainName = "Main Camera";

  float orthographicSize = 5.0f;

  /// The camera on the active scene's "Main Camera" node, or null.
  static OrthoCamera* Main();
  /// Makes a "Main Camera" node with a camera in the active scene.
  static OrthoCamera* CreateMain();
};

}  // namespace tb
