// Walk of the UI trees shared by drawing and hit-testing: canvases in draw
// order, each canvas depth-first with a node before its children, siblings in
// order. The walk lays out rect transforms as it goes and carries the node's
// transform to canvas units, the opacity product and the raycast switch.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/CanvasMath.h"

namespace tb {

class Canvas;
class Node;
class Scene;

/// Active canvases of one scene, or of the kept scene and the active one,
/// lowest sortingOrder first.
std::vector<Canvas *> CollectCanvases(Scene *only = nullptr);

struct UiNodeState {
  Node *node = nullptr;
  Mat4 toCanvas;
  float alpha = 1;
  bool blocksRaycasts = true;
  bool clipped = false;
  Rect clip; // canvas units, valid when clipped
};

struct UiWalk {
  /// Apply the pressed controls' scale (drawing); hits use the resting size.
  bool visualScale = false;
  std::function<void(const UiNodeState &)> onNode;
  std::function<void(const Rect &canvasRect)> pushClip;
  std::function<void()> popClip;
};

void WalkCanvas(Canvas &canvas, const UiWalk &walk);

} // namespace tb
