/*
 * Turns the UI's shapes, text and sprites into draw list entries, skipping those outside the
 * current clip. Reset starts a frame, BeginCanvas sets the view and sort key, and SetTransform
 * sets the matrix that both the list and the clip test use. Outside clips, graphics that report a
 * non-zero state go through an entry kept between frames, so their triangles can be replayed.
 */
#include "engine/ui/UiDrawListSink.h"

#include <algorithm>

#include "engine/render/Font.h"
#include "engine/render/VectorSprite.h"
#include "engine/ui/Graphic.h"

namespace tb {

void UiDrawListSink::Reset() {
  list.Clear();
  clips_.clear();
  canvasIndex_ = 0;
  ++frame_;
  // Keeps entries drawn in the frame just ended: when frame_ goes from 7 to 8, a stamp of 7 stays
  // and a stamp of 6 is dropped. The unsigned difference stays right when the counter wraps.
  std::erase_if(kept_, [&](const auto& e) { return frame_ - e.second.frame > 1; });
}

void UiDrawListSink::DrawGraphic(const Graphic& g, const Rect& local, const Mat4& toCanvas, float alpha) {
  // Under a clip the shapes' culling depends on more than the graphic: drawn afresh.
  const uint64_t state = clips_.empty() ? g.DrawState(local, alpha) : 0;
  // Zero means the graphic cannot be kept, so it is drawn directly and gets no entry.
  if (state == 0) {
    g.Draw(*this, local, toCanvas, alpha);
    return;
  }
  Kept& k = kept_[&g];
  k.frame = frame_;
  k.draw.Draw(list, &g, state, 0, [&] { g.Draw(*this, local, toCanvas, alpha); });
}

void UiDrawListSink::BeginCanvas(const Canvas&, const Mat4& canvasToPixels) {
  list.SetView(canvasToPixels);
  // Later canvases (higher sorting order) draw over earlier ones.
  list.SetSortKey({1000 + canvasIndex_++, 0, 0});
  // Clips belong to one canvas; one left over would hide shapes of the next.
  clips_.clear();
}

void UiDrawListSink::SetTransform(const Mat4& localToCanvas) {
  localToCanvas_ = localToCanvas;
  list.SetTransform(localToCanvas);
}

// Tests the upright box around the transformed rectangle, so a turned shape near the clip may pass
// though it lies outside. Touching does not count: with a clip from x 0 to 300, a page starting at
// 300 is skipped.
bool UiDrawListSink::Visible(const Rect& r) const {
  if (clips_.empty()) return true;
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vec2 p : {r.min, r.max, Vec2{r.min.x, r.max.y}, Vec2{r.max.x, r.min.y}}) {
    const Vec3 c = localToCanvas_.MultiplyPoint({p.x, p.y, 0});
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  const Rect& clip = clips_.back();
  return hi.x > clip.min.x && lo.x < clip.max.x && hi.y > clip.min.y && lo.y < clip.max.y;
}

void UiDrawListSink::FillRoundedRect(const Rect& r, float radius, Color c) {
  if (c.a <= 0 || !Visible(r)) return;
  list.AddRoundedRect(r.min, r.max, radius, c);
}

void UiDrawListSink::StrokeRoundedRect(const Rect& r, float radius, Color c, float thickness) {
  if (c.a <= 0 || !Visible(r)) return;
  list.AddRoundedRectOutline(r.min, r.max, radius, c, thickness);
}

void UiDrawListSink::FillRadial(const RadialFillShape& shape, Color c) {
  // Fewer than three points enclose no area.
  if (c.a <= 0 || shape.polygon.size() < 3 || !Visible(shape.rect)) return;
  list.AddPolygon(shape.polygon, c);
}

void UiDrawListSink::DrawText(const TextDraw& t) {
  if (t.runs.empty() || !Visible(t.rect)) return;
  Font* font = Font::Get(static_cast<FontFace>(std::clamp(t.fontFace, 0, 3)));
  if (!font) return;
  // Runs become colour tags so one layout pass keeps them on one line.
  std::string text;
  Color first = t.runs.front().color;
  if (t.runs.size() == 1) {
    text = t.runs.front().text;
  } else {
    for (const TextRun& run : t.runs) {
      char hex[16];
      // Adding 0.5 rounds to the nearest step: 0.5 * 255 + 0.5 = 128, written as 80.
      std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", int(run.color.r * 255 + 0.5f), int(run.color.g * 255 + 0.5f),
                    int(run.color.b * 255 + 0.5f), int(run.color.a * 255 + 0.5f));
      text += "<color=#" + std::string(hex) + ">" + run.text + "</color>";
    }
    // Each run's colour is now in its tag, so the base colour is neutral.
    first = Color::White();
  }
  TextStyle style;
  style.size = t.fontSize;
  style.color = first;
  style.outlineWidth = t.outlineWidth;
  style.outlineColor = t.outlineColor;
  style.shadowOffset = t.shadowOffset;
  style.shadowColor = t.shadowColor;
  // Only text built from several runs has tags added here; a single run is passed on as it is,
  // with rich text off.
  style.richText = t.runs.size() > 1;
  Vec2 pos = t.rect.center();
  const int a = static_cast<int>(t.alignment);
  // The anchors run row by row, three to a row: 5 gives column 2 and row 1, right and middle.
  const int col = a % 3, row = a / 3;  // UpperLeft..LowerRight
  style.align = col == 0 ? TextAlign::Left : col == 1 ? TextAlign::Center : TextAlign::Right;
  style.vAlign = row == 0 ? TextVAlign::Top : row == 1 ? TextVAlign::Middle : TextVAlign::Bottom;
  pos.x = col == 0 ? t.rect.min.x : col == 1 ? pos.x : t.rect.max.x;
  // y points up, so the top row takes max.y.
  pos.y = row == 0 ? t.rect.max.y : row == 1 ? pos.y : t.rect.min.y;
  style.maxWidth = t.rect.width();
  style.lineSpacing = t.lineSpacing;
  list.AddText(*font, text, pos, style);
}

void UiDrawListSink::DrawSprite(const std::string& name, const Rect& r, Color tint) {
  if (tint.a <= 0 || !Visible(r)) return;
  std::shared_ptr<const VectorSprite> sprite = SpriteLibrary::Find(name);
  if (!sprite) return;
  const Bounds2D b = sprite->bounds();
  const Vec2 bs = b.size();
  // An empty sprite would make the scale below divide by zero.
  if (bs.x <= 0 || bs.y <= 0) return;
  // The smaller ratio fits the whole sprite without distortion: 50 by 100 in a 100 by 100
  // rectangle gives min(2, 1) = 1.
  const float k = std::min(r.width() / bs.x, r.height() / bs.y);
  const Vec2 from = (b.min + b.max) * 0.5f, to = r.center();
  // Scaling moves the sprite's centre to from * k; the translation makes up the difference, so it
  // lands on the rectangle's centre.
  const Mat4 fit = Mat4::TRS({to.x - from.x * k, to.y - from.y * k, 0}, {}, {k, k, 1});
  sprite->Draw(list, fit, tint);
}

void UiDrawListSink::PushClip(const Rect& canvasRect) {
  // Each entry is already cut by the ones below it, so Visible needs only the last.
  clips_.push_back(clips_.empty() ? canvasRect : clips_.back().Intersect(canvasRect));
}

void UiDrawListSink::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
}

}  // namespace tb
