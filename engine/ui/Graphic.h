// Things the UI draws and hits: Image (rounded rectangle with outline, fills,
// an optional vector sprite), Text (colour-tagged runs) and the full-screen
// InputBlocker. A Graphic with raycastTarget set is what a tap lands on; the
// control that answers is found on its node or above (UiEvents.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Fill.h"
#include "engine/ui/UiDrawSink.h"

namespace tb {

class Graphic : public Component {
  TB_COMPONENT_KIND(Graphic, kKindGraphic)
 public:
  Graphic() { kinds_ |= kComponentKind; }
  Color color = Color::White();
  /// Taps land on this graphic (even when fully transparent).
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  /// Draws in local units; the sink's transform is already toCanvas. alpha:
  /// product of the opacity groups above.
  virtual void Draw(UiDrawSink& sink, const Rect& local, const Mat4& toCanvas, float alpha) const = 0;
  /// Local rectangle used for drawing and hits.
  virtual Rect DrawRect() const;
  /// Everything besides the transform that decides what Draw emits, folded into one number, for
  /// a sink that keeps last frame's triangles; 0: drawn afresh every frame.
  virtual uint64_t DrawState(const Rect& /*local*/, float /*alpha*/) const { return 0; }
};

class Image : public Graphic {
  TB_COMPONENT(Image)
 public:
  /// Vector art drawn into the rectangle instead of the plain shape.
  using SpriteFn = std::function<void(UiDrawSink&, const Rect& local, Color tint)>;

  float cornerRadius = 0;
  Color outlineColor = Color::Clear();
  float outlineWidth = 0;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;
  int fillOrigin = 0;  // see kFillOrigin... and kRadialOrigin...
  bool fillClockwise = true;
  SpriteFn sprite;
  /// A sprite of the sprite library drawn into the rectangle (icons).
  std::string spriteName;
  /// A copy of the shape under it, offset (the raised look of buttons).
  Vec2 shadowOffset{0, 0};
  Color shadowColor = Color::Clear();

  void Draw(UiDrawSink& sink, const Rect& local, const Mat4& toCanvas, float alpha) const override;
  /// Shapes and library sprites: a sprite callback's picture is not the image's to know.
  uint64_t DrawState(const Rect& local, float alpha) const override;
};

class Text : public Graphic {
  TB_COMPONENT(Text)
 public:
  std::string text;
  float fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  /// Reads <color=...>...</color> tags.
  bool richText = true;
  // Casual-game labels read best with a dark outline and a soft drop shadow.
  float outlineWidth = 0;
  Color outlineColor = Color::Black();
  Vec2 shadowOffset{0, 0};
  Color shadowColor{0, 0, 0, 0.35f};
  int fontFace = 2;  // see TextDraw::fontFace
  /// Gap between wrapped lines, a multiple of the font's line height.
  float lineSpacing = 1;

  // Labels rarely should swallow taps; a label that must, sets this back.
  Text() { raycastTarget = false; }
  void Draw(UiDrawSink& sink, const Rect& local, const Mat4& toCanvas, float alpha) const override;
};

/// Full-screen overlay that swallows every tap while it is active.
class InputBlocker : public Graphic {
  TB_COMPONENT(InputBlocker)
 public:
  InputBlocker() { color = Color::Clear(); }
  void Draw(UiDrawSink& sink, const Rect& local, const Mat4& toCanvas, float alpha) const override;
  /// The whole canvas, whatever the node's own rectangle says.
  Rect DrawRect() const override;
};

/// Splits text at <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name> ...
/// </color> (nestable). Malformed or unknown tags stay as literal text. Tag
/// colours keep base's alpha factor.
std::vector<TextRun> ParseColorTags(std::string_view text, Color base);

}  // namespace tb
