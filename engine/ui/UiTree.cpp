/*
 * Produces the order in which canvases and their nodes are visited, and the state each node
 * inherits. WalkCanvas starts from a default UiNodeState, and WalkNode copies the parent's state,
 * adjusts the copy and passes it to the children, so siblings do not affect each other. For each
 * node the order is layout, transform, group state, onNode, clip, layout groups, then children.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Selectable.h"

namespace tb {

// The stable sort keeps collection order for equal sortingOrder: if a persistent canvas and an
// active-scene one both have 0, the persistent one comes first and is drawn underneath.
std::vector<Canvas*> CollectCanvases(Scene* only) {
  std::vector<Canvas*> out;
  auto collect = [&](Scene& s) {
    for (Canvas* c : Canvas::Live())
      if (c->node() && c->node()->scene() == &s && c->isActiveAndEnabled() && !c->node()->isDestroying())
        out.push_back(c);
  };
  if (only) {
    collect(*only);
  } else {
    collect(SceneManager::persistent());
    if (Scene* a = SceneManager::active()) collect(*a);
  }
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

namespace {

// The result is axis-aligned, so a rotated rect grows: a 100 by 100 square turned 45 degrees gives
// about 141 by 141. The inverted start values let the first corner replace them.
Rect Bounds(const Mat4& m, const Rect& r) {
  const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  Rect out{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  for (Vec2 c : corners) {
    const Vec2 p = m.MultiplyPoint({c, 0}).xy();
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y)};
  }
  return out;
}

// The root skips layout and adds no position of its own. ApplyLayout must precede the read of
// localPosition below, or the node would use its old place.
void WalkNode(Node* n, const UiNodeState& parent, bool isRoot, const UiWalk& walk) {
  if (!n->activeInHierarchy() || n->isDestroying()) return;
  if (!isRoot && n->GetComponent<Canvas>()) return;  // a nested canvas is walked on its own
  RectTransform* rt = n->GetComponent<RectTransform>();
  if (rt && !isRoot) rt->ApplyLayout();

  UiNodeState st = parent;
  st.node = n;
  if (!isRoot) st.toCanvas = parent.toCanvas * Mat4::TRS(n->localPosition(), n->localEulerAngles(), n->localScale());
  // Components are looked at in place: GetComponents would allocate a list per kind, per
  // node and frame.
  if (walk.visualScale)
    for (const auto& c : n->components())
      if (const auto* s = Node::As<const Selectable>(c.get()); s && s->visualScale() != 1.0f)
        st.toCanvas = st.toCanvas * Mat4::TRS({}, {}, {s->visualScale(), s->visualScale(), 1});
  // Groups combine downwards: alpha 0.5 inside 0.5 gives 0.25, and a child group cannot turn
  // raycasts back on.
  for (const auto& c : n->components()) {
    const auto* g = Node::As<const CanvasGroup>(c.get());
    if (!g || !g->enabled()) continue;
    st.alpha *= g->alpha;
    st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
  }
  // Called before this node's clip is added, so a mask cuts its children but not its own graphics.
  if (walk.onNode) walk.onNode(st);

  bool clips = n->GetComponent<RectMask>() != nullptr;
  for (const auto& c : n->components()) {
    if (clips) break;
    const auto* b = Node::As<const UiBehaviour>(c.get());
    clips = b && b->enabled() && b->ClipsChildren();
  }
  if (clips && rt) {
    // The state keeps the intersection for hit tests, while pushClip gets the uncut rect because
    // the sink does the cutting.
    const Rect own = Bounds(st.toCanvas, rt->rect());
    st.clip = st.clipped ? st.clip.Intersect(own) : own;
    st.clipped = true;
    if (walk.pushClip) walk.pushClip(own);
  }
  // Runs before the recursion, so changes a group makes to the children count in this same walk.
  for (size_t i = 0; i < n->components().size(); ++i)
    if (auto* g = Node::As<LayoutGroup>(n->components()[i].get()); g && g->enabled()) g->Apply();
  // Index loop: a handler may add children while we walk.
  for (size_t i = 0; i < n->childCount(); ++i) WalkNode(n->child(i), st, false, walk);
  // Same condition as the push, so the two stay paired.
  if (clips && rt && walk.popClip) walk.popClip();
}

}  // namespace

void WalkCanvas(Canvas& canvas, const UiWalk& walk) {
  UiNodeState root;
  WalkNode(canvas.node(), root, true, walk);
}

}  // namespace tb
