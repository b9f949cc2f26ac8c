// DrawList::AddText: lays out with the font and emits one textured quad per
// glyph, in three passes (shadow, outline, fill) so they stack in that order.
#include <cmath>

#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Image.h"

namespace tb {

Vec2 DrawList::AddText(Font& font, std::string_view text, Vec2 pos, const TextStyle& style) {
  thread_local Font::Layout layout;
  font.LayoutText(text, style, layout);
  if (style.size <= 0) return {};
  const float targetPx = style.size * pixelScale_;
  if (targetPx < 1.0f) return layout.box.size();  // too small to see
  const int bucket = Font::BucketPx(targetPx);
  const float unitsPerBucketPx = style.size / bucket;
  const int outlinePx =
      style.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(style.outlineWidth / unitsPerBucketPx))) : 0;
  const bool shadow = style.shadowColor.a > 0 && (style.shadowOffset.x != 0 || style.shadowOffset.y != 0);

  // Upright text on an unrotated view snaps each pen to whole pixels and, when the bucket is close,
  // draws bitmaps 1:1: outline and fill then line up exactly and nearest sampling stays crisp.
  const Mat4& m = combined_;
  const bool upright = m.at(0, 1) == 0 && m.at(1, 0) == 0 && m.at(0, 0) > 0 && m.at(1, 1) < 0;
  const float ratio = targetPx / bucket;
  const float pixelStep = std::fabs(ratio - 1.0f) < 0.1f ? 1.0f : ratio;

  auto pass = [&](int outline, Vec2 offset, const Color* single) {
    for (const Font::LaidGlyph& lg : layout.glyphs) {
      const Font::Glyph* g = font.GetGlyph(lg.cp, targetPx, outline);
      if (!g || !g->page) continue;
      Vec2 px[4];
      const Vec2 pen = pos + offset + lg.pen;
      if (upright) {
        const Vec2 o = ToPixels(pen);
        const float x0 = std::round(o.x) + g->left * pixelStep, y0 = std::round(o.y) + g->top * pixelStep;
        const float x1 = x0 + g->w * pixelStep, y1 = y0 + g->h * pixelStep;
        px[0] = {x0, y0};
        px[1] = {x1, y0};
        px[2] = {x1, y1};
        px[3] = {x0, y1};
      } else {
        const float l = pen.x + g->left * unitsPerBucketPx;
        const float t = pen.y - g->top * unitsPerBucketPx;
        const float r = l + g->w * unitsPerBucketPx;
        const float b = t - g->h * unitsPerBucketPx;
        px[0] = ToPixels({l, t});
        px[1] = ToPixels({r, t});
        px[2] = ToPixels({r, b});
        px[3] = ToPixels({l, b});
      }
      const float iw = 1.0f / g->page->width(), ih = 1.0f / g->page->height();
      const float u0 = g->x * iw, v0 = g->y * ih, u1 = (g->x + g->w) * iw, v1 = (g->y + g->h) * ih;
      const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
      Color c = single ? *single : lg.color;
      if (single) c.a *= lg.color.a;  // shadow and outline fade with the text
      AddQuadPixels(g->page, px, uv, c);
    }
  };
  if (shadow) pass(outlinePx, style.shadowOffset, &style.shadowColor);
  if (outlinePx > 0) pass(outlinePx, {}, &style.outlineColor);
  pass(0, {}, nullptr);
  return layout.box.size();
}

}  // namespace tb
