/*
 * Turns anchors, pivots and offsets into rectangles and node positions, and keeps the list of
 * enabled canvases. Sizes flow downwards: rect() asks ParentArea(), which asks the parent's
 * rect(), until a canvas supplies the screen-derived size. ApplyLayout() then writes the result
 * into the node and remembers it, so a later move by other code can be told from its own. Lay out
 * parents before children, since safe-area sizing reads the parent's current node transforms.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/input/Screen.h"

namespace tb {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
} // namespace

// The screen size is read on each call here and in the three conversions below, so a resize shows
// at once and no cached value needs refreshing.
Vec2 Canvas::size() const {
  return CanvasSizeExpand(static_cast<float>(Screen::width()),
                          static_cast<float>(Screen::height()),
                          referenceResolution);
}

float Canvas::scaleFactor() const {
  return CanvasScaleExpand(static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height()),
                           referenceResolution);
}

Vec2 Canvas::ScreenToCanvas(Vec2 p) const {
  return ScreenToCanvasExpand(p, static_cast<float>(Screen::width()),
                              static_cast<float>(Screen::height()),
                              referenceResolution);
}

Vec2 Canvas::CanvasToScreen(Vec2 p) const {
  return CanvasToScreenExpand(p, static_cast<float>(Screen::width()),
                              static_cast<float>(Screen::height()),
                              referenceResolution);
}

// Scales canvas units to pixels, flips y and moves the centre to half the pixel size. With a 1080
// x 1920 canvas at scale 1, the top centre (0, 960) lands on pixel (540, 0).
Mat4 Canvas::CanvasToPixels() const {
  const Vec2 sz = size();
  const float s = scaleFactor();
  Mat4 m;
  m.at(0, 0) = s;
  m.at(1, 1) = -s;
  m.at(0, 3) = sz.x / 2 * s;
  m.at(1, 3) = sz.y / 2 * s;
  return m;
}

// Recursion ends at a canvas, whose anchors and sizeDelta are ignored. With no parent rectangle
// the size is sizeDelta alone.
Rect RectTransform::rect() const {
  Vec2 sz;
  if (const Canvas *c = node() ? node()->GetComponent<Canvas>() : nullptr) {
    sz = c->size();
  } else {
    const RectTransform *p = parentRect();
    const Vec2 parentSize = p ? ParentArea(*p).size() : Vec2{};
    sz = Mul(anchorMax - anchorMin, parentSize) + sizeDelta;
  }
  // The pivot is the local origin: size 100 x 40 with pivot (0.5, 0) spans (-50, 0) to (50, 40).
  return {-Mul(sz, pivot), Mul(sz, Vec2{1, 1} - pivot)};
}

Rect RectTransform::ParentArea(const RectTransform &parent) const {
  Rect pr = parent.rect();
  if (!safeArea)
    return pr;
  const Canvas *c = canvas();
  if (!c || c->bottomInset <= 0)
    return pr;
  // Where the parent's bottom edge lies on the canvas decides how much of the
  // strip it holds; a parent already above it keeps its whole rectangle.
  const Mat4 m = parent.LocalToCanvas();
  const float scaleY = m.at(1, 1);
  // A zero or negative vertical scale would make the division below blow up or change sign, so the
  // parent's rectangle is then left whole.
  if (scaleY <= 1e-6f)
    return pr;
  const float bottom = m.MultiplyPoint({pr.min, 0}).y;
  const float edge = -c->size().y / 2 + c->bottomInset;
  // The gap is measured in canvas units, then converted to the parent's local units. On a
  // 1920-high canvas with an inset of 100, edge is -860; a parent bottom at -960 with scale 0.5
  // gives a raise of 200. The clamp that follows keeps the height from going negative.
  const float raise = (edge - bottom) / scaleY;
  if (raise > 0)
    pr.min.y = std::min(pr.max.y, pr.min.y + raise);
  return pr;
}

Canvas *RectTransform::canvas() const {
  return node() ? node()->GetComponentInParent<Canvas>() : nullptr;
}

RectTransform *RectTransform::parentRect() const {
  return node() && node()->parent()
             ? node()->parent()->GetComponent<RectTransform>()
             : nullptr;
}

// Each ancestor's matrix goes on the left, so the node's own transform acts first. The canvas
// node's transform is left out; without a canvas the walk ends at the root.
Mat4 RectTransform::LocalToCanvas() const {
  Mat4 m;
  for (const Node *n = node(); n && !n->GetComponent<Canvas>(); n = n->parent())
    m = Mat4::TRS(n->localPosition(), n->localEulerAngles(), n->localScale()) *
        m;
  return m;
}

Rect RectTransform::CanvasRect() const {
  const Rect r = rect();
  const Mat4 m = LocalToCanvas();
  const Vec2 corners[4] = {
      r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  // Starts inside out, so the first corner sets both bounds. All four corners are needed because
  // rotation can make any of them the extreme.
  Rect out{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  for (Vec2 c : corners) {
    const Vec2 p = m.MultiplyPoint({c, 0}).xy();
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y)};
  }
  return out;
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

// Call once per layout pass. The first call has nothing to compare with, so it overwrites whatever
// position the node had.
void RectTransform::ApplyLayout() {
  Node *n = node();
  if (!n || n->GetComponent<Canvas>())
    return; // a canvas sits at its node's origin
  Vec2 target = anchoredPosition;
  if (const RectTransform *p = parentRect()) {
    const Rect pr = ParentArea(*p);
    const Vec2 lo = pr.min + Mul(pr.size(), anchorMin);
    const Vec2 hi = pr.min + Mul(pr.size(), anchorMax);
    // The pivot also picks the reference point between the anchors: anchors at 0 and 200 with
    // pivot 0.5 give 100, to which anchoredPosition is added.
    target = lo + Mul(hi - lo, pivot) + anchoredPosition;
  }
  const Vec3 lp = n->localPosition();
  if (hasWritten_ && (lp.x != written_.x || lp.y != written_.y)) {
    // Someone (a tween, game code) moved the node since the last pass: keep the
    // move.
    const Vec2 moved = lp.xy() - written_;
    // Both values take the move, or the node would jump back now or on the next pass. If x was
    // written as 10 and a tween made it 15, the offset and the target each gain 5.
    anchoredPosition += moved;
    target += moved;
  }
  if (lp.x != target.x || lp.y != target.y)
    n->SetLocalPosition({target, lp.z});
  written_ = target;
  hasWritten_ = true;
}

Node *CreateUiNode(std::string name, Node *parent) {
  Node *n = CreateNode(std::move(name), parent);
  n->AddComponent<RectTransform>();
  return n;
}

// A node without a RectTransform gets a default one, so asking can change the node.
RectTransform *GetRect(Node *node) {
  if (!node)
    return nullptr;
  if (auto *r = node->GetComponent<RectTransform>())
    return r;
  return node->AddComponent<RectTransform>();
}

Canvas *CreateCanvas(std::string name, int sortingOrder, Node *parent) {
  Node *n = CreateNode(std::move(name), parent);
  n->AddComponent<RectTransform>();
  auto *c = n->AddComponent<Canvas>();
  c->sortingOrder = sortingOrder;
  n->AddComponent<CanvasGroup>();
  return c;
}

UiLayers CreateUiLayers(Node *parent) {
  UiLayers l;
  l.screens = CreateCanvas("CanvasForm", UiLayers::kScreens, parent);
  l.popups = CreateCanvas("CanvasPopup", UiLayers::kPopups, parent);
  l.block = CreateCanvas("CanvasBlock", UiLayers::kBlock, parent);
  // Relies on CreateCanvas having added a CanvasGroup to each of these nodes.
  l.screensGroup = l.screens->node()->GetComponent<CanvasGroup>();
  l.popupsGroup = l.popups->node()->GetComponent<CanvasGroup>();
  l.blockGroup = l.block->node()->GetComponent<CanvasGroup>();
  return l;
}

namespace {
std::vector<Canvas *> &LiveCanvases() {
  static std::vector<Canvas *> live;
  return live;
}
void Forget(Canvas *c) {
  auto &v = LiveCanvases();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
} // namespace

void Canvas::OnEnable() {
  // Removing first keeps a canvas from being listed twice when it is enabled again.
  Forget(this);
  LiveCanvases().push_back(this);
}
void Canvas::OnDisable() { Forget(this); }
Canvas::~Canvas() { Forget(this); }
// Hands out the list itself, not a copy: enabling or disabling a canvas while looping over it
// invalidates the iterators.
const std::vector<Canvas *> &Canvas::Live() { return LiveCanvases(); }

} // namespace tb
