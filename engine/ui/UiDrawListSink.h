// Draws the UI through the render layer's draw list. Clipping is coarse: a
// shape wholly outside the current clip rectangle is skipped (enough for
// paged scroll views, whose off-screen pages lie outside the viewport).
#pragma once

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

 private:
  bool Visible(const Rect& local) const;
  Mat4 localToCanvas_;
  std::vector<Rect> clips_;
  int canvasIndex_ = 0;
};

}  // namespace tb
