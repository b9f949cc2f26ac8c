// Draws the UI through the render layer's draw list. Clipping is coarse: a
// shape wholly outside the current clip rectangle is skipped (enough for
// paged scroll views, whose off-screen pages lie outside the viewport).
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/ui/UiDrawSink.h"

namespace tb {

class UiDrawListSink : public UiDrawSink {
 public:
  DrawList list;

  void Reset();
  void BeginCanvas(const Canvas& canvas, const Mat4& canvasToPixels) override;
  void SetTransform(const Mat4& localToCanvas) override;
  void FillRoundedRect(const Rect& r, float radius, Color c) override;
  void StrokeRoundedRect(const Rect& r, float radius, Color c, float thickness) override;
  void FillRadial(const RadialFillShape& shape, Color c) override;
  void DrawText(const TextDraw& text) override;
  void DrawSprite(const std::string& name, const Rect& r, Color tint) override;
  void PushClip(const Rect& canvasRect) override;
  void PopClip() override;
  void DrawGraphic(const Graphic& g, const Rect& local, const Mat4& toCanvas, float alpha) override;
  /// Graphics whose last triangles are held (for tests and benches).
  size_t keptGraphics() const { return kept_.size(); }

 private:
  bool Visible(const Rect& local) const;
  Mat4 localToCanvas_;
  std::vector<Rect> clips_;
  int canvasIndex_ = 0;
  // Panels and buttons mostly hold still: their triangles are replayed while the graphic's
  // state and transform hold. Entries of graphics not drawn last frame are dropped.
  struct Kept {
    RetainedDraw draw;
    uint32_t frame = 0;
  };
  std::unordered_map<const Graphic*, Kept> kept_;
  uint32_t frame_ = 0;
};

}  // namespace tb
