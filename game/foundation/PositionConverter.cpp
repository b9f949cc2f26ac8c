/*
 * Projects a world point to screen pixels through a camera, then maps the pixels onto the
 * expanding reference canvas. The short overload supplies the active scene's camera and the
 * current screen size.
 */
#include "game/foundation/PositionConverter.h"

#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera2D.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/CanvasMath.h"

namespace tb {

Vec2 PositionConverter::WorldToCanvasCameraExpand(const Camera2D& camera, float w, float h, Vec3 position,
                                                  float baseWidth, float baseHeight) {
  const Vec3 screen = camera.WorldToScreenPoint(position);  // pixels, bottom-left origin
  return ScreenToCanvasExpand({screen.x, screen.y}, w, h, {baseWidth, baseHeight});
}

Vec2 PositionConverter::WorldToCanvasCameraExpand(Vec3 position, float baseWidth, float baseHeight) {
  Scene* s = SceneManager::active();
  // Without an active scene the result is (0, 0), which a caller cannot tell from a point at the
  // canvas centre.
  if (!s) return {};
  const Camera2D& cam = s->Service<RenderWorld>().camera;
  return WorldToCanvasCameraExpand(cam, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()),
                                   position, baseWidth, baseHeight);
}

}  // namespace tb
