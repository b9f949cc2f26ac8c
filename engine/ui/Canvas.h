// Canvas, rect layout and opacity groups.
//
// A Canvas node is the root of a UI tree drawn over the world. Its size is the
// 1080 x 1920 reference expanded along the screen's longer side (CanvasMath.h);
// canvas units have the origin at the centre and y up. Canvases draw in
// ascending sortingOrder: the screen layer, the popup layer and the top block
// layer are three canvases (CreateUiLayers).
//
// RectTransform places a node inside its parent's rectangle by anchors, pivot,
// anchoredPosition and sizeDelta. The node's own transform carries the pivot
// point, so rotation, scale and the tweens that move or scale nodes work on UI
// as on anything else: a change of the node's local position is folded back
// into anchoredPosition at the next layout pass.
#pragma once

#include <vector>

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/ui/CanvasMath.h"

namespace tb {

class RectTransform;

class Canvas : public Component {
  TB_COMPONENT(Canvas)
  TB_COMPONENT_KIND(Canvas, kKindCanvas)
 public:
  Canvas() { kinds_ |= kComponentKind; }
  Vec2 referenceResolution = kReferenceResolution;
  /// Higher draws later (in front) and is hit first.
  int sortingOrder = 0;
  /// Canvas units along the bottom edge kept clear for something drawn over the
  /// game there (an advertising banner). Only nodes marked `safeArea` keep out
  /// of it.
  float bottomInset = 0;

  /// Canvas size for the current screen, canvas units.
  Vec2 size() const;
  /// Screen pixels per canvas unit.
  float scaleFactor() const;
  Vec2 ScreenToCanvas(Vec2 screenPoint) const;
  Vec2 CanvasToScreen(Vec2 canvasPoint) const;
  /// Canvas units to SDL pixels (origin top-left, y down), the view a draw list
  /// takes.
  Mat4 CanvasToPixels() const;

  // The live canvases, kept by the canvases themselves: input and drawing look at
  // them every frame, and walking the whole scene for them was the cost of a frame.
  void OnEnable() override;
  void OnDisable() override;
  ~Canvas() override;
  static const std::vector<Canvas*>& Live();
};

class RectTransform : public Component {
  TB_COMPONENT(RectTransform)
  TB_COMPONENT_KIND(RectTransform, kKindRectTransform)
 public:
  RectTransform() { kinds_ |= kComponentKind; }
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
  /// Lays the node out in its parent's rectangle less the part of it that lies
  /// in the canvas's bottomInset strip, so bottom rows stay clear of a banner.
  bool safeArea = false;

  /// Own rectangle in local units (origin at the pivot).
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  /// The nearest canvas at or above this node.
  Canvas* canvas() const;
  RectTransform* parentRect() const;
  /// Local units of this node to canvas units (node transforms up to the
  /// canvas).
  Mat4 LocalToCanvas() const;
  /// Bounding box of the rectangle in canvas units.
  Rect CanvasRect() const;

  /// Anchors at both corners of the parent and no size of its own: fills the
  /// parent.
  void Stretch();
  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  /// Writes anchoredPosition into the node's local position, first keeping any
  /// move made on the node.
  void ApplyLayout();

 private:
  /// The parent's rectangle this node is laid out in (safeArea applied).
  Rect ParentArea(const RectTransform& parent) const;

  Vec2 written_{};
  bool hasWritten_ = false;
};

/// Opacity and interaction switch for a subtree; alpha multiplies down the
/// tree.
class CanvasGroup : public Component {
  TB_COMPONENT(CanvasGroup)
  TB_COMPONENT_KIND(CanvasGroup, kKindCanvasGroup)
 public:
  CanvasGroup() { kinds_ |= kComponentKind; }
  float alpha = 1;
  /// Controls below respond to presses.
  bool interactable = true;
  /// Graphics below can be hit; false lets taps fall through to what lies
  /// behind.
  bool blocksRaycasts = true;
};

/// Clips drawing and hits of the node's children to its rectangle.
class RectMask : public Component {
  TB_COMPONENT(RectMask)
  TB_COMPONENT_KIND(RectMask, kKindRectMask)
 public:
  RectMask() { kinds_ |= kComponentKind; }
};

/// A node with a RectTransform, under `parent` (or a root of the active scene).
Node* CreateUiNode(std::string name, Node* parent = nullptr);
RectTransform* GetRect(Node* node);
/// A root node with a Canvas, its RectTransform and a CanvasGroup.
Canvas* CreateCanvas(std::string name, int sortingOrder, Node* parent = nullptr);

/// The three layers of a screen: screens, popups, and the topmost block layer.
struct UiLayers {
  static constexpr int kScreens = 0;
  static constexpr int kPopups = 100;
  static constexpr int kBlock = 200;
  Canvas* screens = nullptr;
  Canvas* popups = nullptr;
  Canvas* block = nullptr;
  CanvasGroup* screensGroup = nullptr;
  CanvasGroup* popupsGroup = nullptr;
  CanvasGroup* blockGroup = nullptr;
};
UiLayers CreateUiLayers(Node* parent = nullptr);

}  // namespace tb
