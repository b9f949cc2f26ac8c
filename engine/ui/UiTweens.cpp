/*
 * Builds tweens from a getter and a setter over one field of a UI component. The lambdas outlive
 * the call, so they hold a Ref by value and test it each time instead of keeping the raw pointer.
 * A null target gives a default Tween.
 */
#include "engine/ui/UiTweens.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace tb::tween {

Tween FadeTo(CanvasGroup* group, float alpha, float duration) {
  if (!group) return {};
  Ref<CanvasGroup> ref(group);
  return To([ref] { return ref ? ref->alpha : 0.0f; },
            [ref](float v) {
              if (ref) ref->alpha = v;
            },
            alpha, duration)
      .SetLink(group);
}

Tween FillTo(Image* image, float amount, float duration) {
  if (!image) return {};
  Ref<Image> ref(image);
  return To([ref] { return ref ? ref->fillAmount : 0.0f; },
            [ref](float v) {
              if (ref) ref->fillAmount = v;
            },
            amount, duration)
      .SetLink(image);
}

// The position travels as a Vec3 with z at 0, and the setter drops z again.
Tween AnchorPosTo(RectTransform* rect, Vec2 to, float duration) {
  if (!rect) return {};
  Ref<RectTransform> ref(rect);
  return To(
             [ref] {
               return ref ? Vec3{ref->anchoredPosition, 0} : Vec3{};
             },
             [ref](Vec3 v) {
               if (ref) ref->anchoredPosition = v.xy();
             },
             Vec3{to, 0}, duration)
      .SetLink(rect);
}

// The inner ColorTo takes a getter and a setter, so overload resolution picks the general tween
// and this does not call itself.
Tween ColorTo(Graphic* graphic, Color to, float duration) {
  if (!graphic) return {};
  Ref<Graphic> ref(graphic);
  return ColorTo([ref] { return ref ? ref->color : Color{}; },
                 [ref](Color c) {
                   if (ref) ref->color = c;
                 },
                 to, duration)
      .SetLink(graphic);
}

}  // namespace tb::tween
