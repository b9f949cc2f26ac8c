// Main camera of the battle scene: the node named "Main Camera" carries this
// component; its node's position is the camera's position. The scene's
// RenderWorld camera draws the world, so every LateUpdate this camera copies
// its position and size into it; screen conversions go through the same
// Camera2D so what is tapped is what was drawn. While the screen keeps a strip
// clear at its bottom (the banner's room), what the camera frames is drawn in
// the part above it, so framings, bounds and scripted moves keep the tower
// clear of the banner without knowing of it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/render/Camera2D.h"
#include "engine/tween/Tween.h"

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

  /// The engine camera as it stands now: the scene's render camera (viewport, background)
  /// with this node's position and size, its viewport fitted to the screen when the render does so.
  Camera2D View() const;
  /// Width over height of the view.
  float aspect() const { return View().aspect(); }
  /// Screen pixels (bottom-left origin, y up, as Input reports them) to world; z passes through.
  Vec3 ScreenPointToWorld(Vec3 screenPoint) const { return View().ScreenPointToWorld(screenPoint); }
  Vec3 WorldToScreenPoint(Vec3 world) const { return View().WorldToScreenPoint(world); }
  /// Copies position and size into the scene's RenderWorld camera.
  void SyncRenderCamera();

  void LateUpdate() override { SyncRenderCamera(); }
};

/// Tweens the camera's orthographic size to `size`; linked to the camera.
tween::Tween OrthoSizeTo(OrthoCamera* camera, float size, float duration);

}  // namespace tb
