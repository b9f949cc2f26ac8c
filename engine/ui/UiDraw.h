// Drawing of the UI: one call walks the canvases in sorting order and hands
// shapes and text to a sink. UiDrawRecorder is a sink that keeps what it was
// given in canvas units, for tests and for checks that need no pixels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/UiDrawSink.h"

namespace tb {

class Scene;

/// Draws the canvases of one scene.
void DrawUi(Scene &scene, UiDrawSink &sink);
/// Draws the canvases of the kept scene and the active one, sorted together.
void DrawUi(UiDrawSink &sink);
/// True when a plain opaque overlay (a screen fade at full strength) covers the
/// whole screen: nothing under it shows, so a frame is just that colour.
bool UiOpaqueCover(Color &colour);

class UiDrawRecorder : public UiDrawSink {
public:
  enum class Kind { Fill, Stroke, Radial, Text, Sprite, PushClip, PopClip };
  struct Item {
    Kind kind;
    Rect bounds; // canvas units
    Color color;
    float radius = 0;
    std::string text;          // Text: the runs joined; Sprite: its name
    std::vector<TextRun> runs; // Text
    std::vector<Vec2> polygon; // Radial, canvas units
    int canvasOrder = 0;
  };
  std::vector<Item> items;

  void BeginCanvas(const Canvas &canvas, const Mat4 &canvasToPixels) override;
  void SetTransform(const Mat4 &m) override { m_ = m; }
  void FillRoundedRect(const Rect &r, float radius, Color c) override;
  void StrokeRoundedRect(const Rect &r, float radius, Color c,
                         float thickness) override;
  void FillRadial(const RadialFillShape &shape, Color c) override;
  void DrawText(const TextDraw &text) override;
  void DrawSprite(const std::string &name, const Rect &r, Color tint) override;
  void PushClip(const Rect &canvasRect) override;
  void PopClip() override;

  /// First text item whose joined runs equal s, or null.
  const Item *FindText(std::string_view s) const;
  void Clear() { items.clear(); }

private:
  Rect ToCanvas(const Rect &r) const;
  Mat4 m_;
  int order_ = 0;
};

} // namespace tb
