// Tweens of UI values: a canvas group's opacity, an image's fill amount, a rect's
// anchored position and a graphic's colour. Each is linked to its component, so
// it ends quietly when the component goes.
#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace tb {
class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
}  // namespace tb

namespace tb::tween {

Tween FadeTo(CanvasGroup* group, float alpha, float duration);
Tween FillTo(Image* image, float amount, float duration);
Tween AnchorPosTo(RectTransform* rect, Vec2 to, float duration);
Tween ColorTo(Graphic* graphic, Color to, float duration);

}  // namespace tb::tween
