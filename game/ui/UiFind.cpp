/*
 * Finds the one control on screen that a scripted tap on a given path would really hit. Each
 * canvas is walked for visible, interactable controls whose path ends in the target, and a raycast
 * drops those that are covered. The point is handed out only after it has held still over several
 * calls, so the function keeps state between calls and expects to be polled with the same target.
 */
#include "game/ui/UiFind.h"

#include <cmath>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiTree.h"

namespace tb {

namespace {

// The path's segments match the last segments of the node's path.
bool EndsWithPath(const Node* n, const std::string& target) {
  size_t end = target.size();
  const Node* at = n;
  while (true) {
    const size_t slash = target.rfind('/', end == 0 ? 0 : end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    // Compares whole names from the last segment upwards: for "Panel/ButtonClose" the node must be
    // named ButtonClose and its parent Panel. Running out of parents is a mismatch.
    if (!at || at->name != target.substr(begin, end - begin)) return false;
    if (slash == std::string::npos) return true;
    end = slash;
    at = at->parent();
  }
}

std::string PathOf(const Node* n) {
  std::string p;
  for (const Node* at = n; at; at = at->parent()) p = at->name + (p.empty() ? "" : "/" + p);
  return p;
}

}  // namespace

ScriptNodeQuery FindTappableNode(const std::string& target) {
  struct Hit {
    Node* node;
    Vec2 screen;
  };
  std::vector<Hit> hits;
  for (Canvas* canvas : CollectCanvases()) {
    UiWalk walk;
    walk.onNode = [&](const UiNodeState& st) {
      Node* n = st.node;
      const auto* control = n->GetComponent<Selectable>();
      if (!control || st.alpha <= 0.01f || !control->IsInteractable() || !EndsWithPath(n, target)) return;
      const RectTransform* rt = n->GetComponent<RectTransform>();
      if (!rt) return;
      const Vec2 c = st.toCanvas.MultiplyPoint({rt->rect().center(), 0}).xy();
      // The centre is the point to be tapped, so a control whose centre is scrolled out of its
      // clip area does not count even if an edge shows.
      if (st.clipped && !st.clip.Contains(c)) return;
      const Vec2 screen = canvas->CanvasToScreen(c);
      // Only what a finger would reach: nothing (a popup, the blocker, a fade) lies over it.
      const Graphic* top = UiEvents::Raycast(screen);
      // A hit on a child, such as the button's label, counts as a hit on the control.
      if (!top || !(top->node() == n || top->node()->IsChildOf(n))) return;
      hits.push_back({n, screen});
    };
    WalkCanvas(*canvas, walk);
  }
  ScriptNodeQuery q;
  // A node still moving (a popup popping in) is not tapped yet: the finger would miss it on release.
  static std::string lastTarget;
  static Vec2 lastPoint;
  static int steadyFrames = 0;
  if (hits.size() == 1) {
    const Vec2 p = hits[0].screen;
    // Compared with the previous call and not with the first one; another target or a move of half
    // a pixel starts the count again.
    const bool same = lastTarget == target && std::abs(p.x - lastPoint.x) < 0.5f && std::abs(p.y - lastPoint.y) < 0.5f;
    steadyFrames = same ? steadyFrames + 1 : 0;
    lastTarget = target;
    lastPoint = p;
    // The first sighting counts as 0, so Found comes on the third steady call at the earliest. The
    // state is then cleared and the next tap has to settle anew.
    if (steadyFrames >= 2) {
      q.result = ScriptNodeQuery::Result::Found;
      q.screenPoint = p;
      steadyFrames = 0;
      lastTarget.clear();
    }
  } else if (hits.size() > 1) {
    q.result = ScriptNodeQuery::Result::Several;
    // Full paths let the script's writer choose a longer, unambiguous target.
    for (const Hit& h : hits) q.detail += (q.detail.empty() ? "" : ", ") + PathOf(h.node);
  }
  return q;
}

}  // namespace tb
