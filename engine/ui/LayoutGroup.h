// Layout groups: a node whose children are placed in a row, a column or a grid
// inside its rectangle (shop pages of three, the daily-reward week, the
// progress-marker row). The UI walk runs Apply() before it lays out the
// children, so drawing and hits always see the arranged positions.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiDrawSink.h"

namespace tb {

class RectTransform;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Padding&) const = default;
};

class LayoutGroup : public Component {
  TB_COMPONENT(LayoutGroup)
  TB_COMPONENT_KIND(LayoutGroup, kKindLayoutGroup)
 public:
  LayoutGroup() { kinds_ |= kComponentKind; }
  enum class Kind { Horizontal, Vertical, Grid };
  Kind kind = Kind::Horizontal;
  Padding padding;
  /// Gap between neighbours: x between columns, y between rows.
  Vec2 spacing{0, 0};
  /// Where the block of children sits when it does not fill the rectangle.
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  /// Children take the slot's size (main axis) or the full inner size (cross axis).
  bool childControlWidth = false, childControlHeight = false;
  /// Slots along the main axis share the free length equally.
  bool childForceExpandWidth = false, childForceExpandHeight = false;
  /// Grid: every child gets this size; columns: 0 = as many as fit.
  Vec2 cellSize{100, 100};
  int columns = 0;

  /// Places the active children (anchors and pivot top-left of this rectangle).
  void Apply();
};

}  // namespace tb
