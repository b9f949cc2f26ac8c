/*
 * Arranges a node's active children in a grid, a row or a column by rewriting their anchors, sizes
 * and offsets. Apply() gathers the children, measures the space inside the padding, then hands
 * each computed rectangle to Place(). The nodes themselves move when RectTransform::ApplyLayout()
 * next runs on them, so that pass has to follow.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"

namespace tb {

namespace {

// 0: start, 0.5: centre, 1: end of the axis, for the column and row of an anchor.
float AlignX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// Both helpers need the anchor values to run row by row, three to a row: value 5 is column 2 and
// row 1, giving 1 across and 0.5 down.
float AlignY(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

// Puts a child's rectangle at (x, y) from the group's top-left corner, y down.
void Place(RectTransform* rt, float x, float y, float w, float h) {
  // With both anchors at the parent's top-left corner, the size is exactly sizeDelta. The offset
  // then leads to the pivot: x = 10, width 100 and pivot 0.5 give 60.
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->sizeDelta = {w, h};
  rt->anchoredPosition = {x + rt->pivot.x * w, -(y + (1 - rt->pivot.y) * h)};
}

}  // namespace

void LayoutGroup::Apply() {
  RectTransform* own = node() ? node()->GetComponent<RectTransform>() : nullptr;
  if (!own) return;
  std::vector<RectTransform*> kids;
  for (size_t i = 0; i < node()->childCount(); ++i) {
    Node* c = node()->child(i);
    if (!c->activeSelf() || c->isDestroying()) continue;
    if (auto* rt = c->GetComponent<RectTransform>()) kids.push_back(rt);
  }
  if (kids.empty()) return;
  const Vec2 size = own->rect().size();
  const float innerW = std::max(0.0f, size.x - padding.left - padding.right);
  const float innerH = std::max(0.0f, size.y - padding.top - padding.bottom);
  const float n = static_cast<float>(kids.size());

  if (kind == Kind::Grid) {
    int cols = columns;
    // The last column needs no gap after it, so one gap is added to the width first: (320 + 10) /
    // (100 + 10) gives 3 columns, where 320 / 110 would give 2.
    if (cols <= 0) cols = std::max(1, static_cast<int>(std::floor((innerW + spacing.x) / (cellSize.x + spacing.x))));
    // Fewer children than columns shrink the block, so alignment works on the width really used.
    cols = std::min<int>(cols, static_cast<int>(kids.size()));
    // Rounds up: 7 children in 3 columns make 3 rows.
    const int rows = (static_cast<int>(kids.size()) + cols - 1) / cols;
    const float blockW = cols * cellSize.x + (cols - 1) * spacing.x;
    const float blockH = rows * cellSize.y + (rows - 1) * spacing.y;
    const float x0 = padding.left + (innerW - blockW) * AlignX(childAlignment);
    const float y0 = padding.top + (innerH - blockH) * AlignY(childAlignment);
    for (size_t i = 0; i < kids.size(); ++i) {
      const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
      Place(kids[i], x0 + col * (cellSize.x + spacing.x), y0 + row * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
    return;
  }

  const bool horizontal = kind == Kind::Horizontal;
  const float inner = horizontal ? innerW : innerH;
  const float cross = horizontal ? innerH : innerW;
  const float gap = horizontal ? spacing.x : spacing.y;
  const bool control = horizontal ? childControlWidth : childControlHeight;
  const bool expand = horizontal ? childForceExpandWidth : childForceExpandHeight;
  const bool controlCross = horizontal ? childControlHeight : childControlWidth;
  // Gaps come off before the split: 320 with two gaps of 10 leaves 100 for each of three children.
  const float share = std::max(0.0f, (inner - gap * (n - 1)) / n);

  std::vector<float> slot(kids.size()), length(kids.size());
  float total = gap * (n - 1);
  for (size_t i = 0; i < kids.size(); ++i) {
    // Place() leaves the anchors together, so on a repeat pass this reads back the size written
    // before and uncontrolled children keep their length.
    const Vec2 s = kids[i]->rect().size();
    const float ownLength = horizontal ? s.x : s.y;
    slot[i] = expand ? share : ownLength;
    length[i] = control ? slot[i] : ownLength;
    total += slot[i];
  }
  const float alignMain = horizontal ? AlignX(childAlignment) : AlignY(childAlignment);
  const float alignCross = horizontal ? AlignY(childAlignment) : AlignX(childAlignment);
  // Children too long for the space start at the padding and run past the end, whereas an
  // oversized grid block shifts by its alignment.
  float at = (horizontal ? padding.left : padding.top) + std::max(0.0f, inner - total) * alignMain;
  for (size_t i = 0; i < kids.size(); ++i) {
    const Vec2 s = kids[i]->rect().size();
    const float crossLength = controlCross ? cross : (horizontal ? s.y : s.x);
    const float crossAt = (horizontal ? padding.top : padding.left) + (cross - crossLength) * alignCross;
    // A child shorter than its slot is aligned within it: slot 100, length 60 and centre alignment
    // move it by 20.
    const float mainAt = at + (slot[i] - length[i]) * alignMain;
    if (horizontal)
      Place(kids[i], mainAt, crossAt, length[i], crossLength);
    else
      Place(kids[i], crossAt, mainAt, crossLength, length[i]);
    at += slot[i] + gap;
  }
}

}  // namespace tb
