/*
 * Turns the mouse state of each frame into calls on UI behaviours. One static State carries the
 * gesture from frame to frame. On button down, Process ray-casts and stores the press and drag
 * handlers it finds. Until button up those two stay the targets wherever the pointer goes, and the
 * release drops them. The getters read the same State, so they answer for the latest Process call.
 */
#include "engine/ui/UiEvents.h"

#include <vector>

#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTree.h"

namespace tb {

namespace {

// Positions are in units of the canvas that was hit, not in pixels, so the threshold means the
// same travel at any screen size.
struct State {
  bool over = false;
  bool consumed = false;
  bool gesture = false;  // the current press began on the UI
  bool dragging = false;
  Ref<UiBehaviour> press;
  Ref<UiBehaviour> drag;
  Ref<Canvas> canvas;
  Vec2 pressPos, lastPos;  // canvas units
  float threshold = 24;
};

State& S() {
  static State s;
  return s;
}

enum class Want { Press, Drag };

// Climbs from the hit graphic, so the nearest willing behaviour wins and press and drag may land
// on different nodes. The canvas node itself is still searched before the climb stops there, which
// keeps a nested canvas from handing input to the one around it.
UiBehaviour* FindHandler(Graphic* hit, Want want) {
  if (!hit) return nullptr;
  for (Node* n = hit->node(); n; n = n->parent()) {
    for (UiBehaviour* b : n->GetComponents<UiBehaviour>())
      if (b->isActiveAndEnabled() && (want == Want::Press ? b->HandlesPress() : b->HandlesDrag())) return b;
    if (n->GetComponent<Canvas>()) break;
  }
  return nullptr;
}

struct Candidate {
  Graphic* graphic;
  Canvas* canvas;
  Mat4 toCanvas;
  bool clipped;
  Rect clip;
};

// Candidates are gathered in draw order and tested backwards, so the first match is the one drawn
// last. Testing waits until the walks are done, as they also lay out the rects. canvasOut is
// written only on a hit.
Graphic* RaycastAt(Vec2 screen, Canvas** canvasOut) {
  std::vector<Candidate> all;
  for (Canvas* c : CollectCanvases()) {
    UiWalk walk;
    walk.onNode = [&](const UiNodeState& st) {
      // The switch is carried down the tree, so once it is off every descendant returns here too.
      if (!st.blocksRaycasts) return;
      for (const auto& comp : st.node->components())
        if (Graphic* g = Node::As<Graphic>(comp.get()); g && g->enabled() && g->raycastTarget)
          all.push_back({g, c, st.toCanvas, st.clipped, st.clip});
    };
    WalkCanvas(*c, walk);
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const Vec2 p = it->canvas->ScreenToCanvas(screen);
    if (it->clipped && !it->clip.Contains(p)) continue;
    const Vec2 local = it->toCanvas.Inverse().MultiplyPoint({p, 0}).xy();
    if (it->graphic->DrawRect().Contains(local)) {
      if (canvasOut) *canvasOut = it->canvas;
      return it->graphic;
    }
  }
  return nullptr;
}

// The delta is taken from lastPos, so callers move lastPos only after building the event.
PointerEventData Event(Vec2 screen, Vec2 pos) {
  const State& s = S();
  return {screen, pos, s.pressPos, pos - s.lastPos};
}

bool Usable(const Ref<UiBehaviour>& r) { return r && r->isActiveAndEnabled(); }

}  // namespace

Graphic* UiEvents::Raycast(Vec2 screenPoint) { return RaycastAt(screenPoint, nullptr); }

void UiEvents::Process() {
  State& s = S();
  const Vec2 screen = Input::mousePosition();
  Canvas* hitCanvas = nullptr;
  Graphic* hit = RaycastAt(screen, &hitCanvas);
  s.over = hit != nullptr;

  if (Input::GetMouseButtonDown(0)) {
    s.gesture = hit != nullptr;
    s.dragging = false;
    s.press.Reset(FindHandler(hit, Want::Press));
    s.drag.Reset(FindHandler(hit, Want::Drag));
    s.canvas.Reset(hitCanvas);
    if (hitCanvas) s.pressPos = s.lastPos = hitCanvas->ScreenToCanvas(screen);
    if (Usable(s.press)) s.press->OnPointerDown(Event(screen, s.pressPos));
  }

  const bool held = Input::GetMouseButton(0), up = Input::GetMouseButtonUp(0);
  // Worked out before the early return and before the release clears gesture, so the release frame
  // still counts as consumed.
  s.consumed = s.gesture && (Input::GetMouseButtonDown(0) || held || up);
  if (!s.gesture) return;

  const Vec2 pos = s.canvas ? s.canvas->ScreenToCanvas(screen) : Vec2{};
  if (held || up) {
    // The travel must exceed the threshold: with 24, a move of 24 is still a press. From (100,100)
    // to (130,100) the distance is 30, so the press is cancelled and dropped, which rules out a
    // later click, and the first drag event has delta (30,0).
    if (!s.dragging && Usable(s.drag) && Distance(pos, s.pressPos) > s.threshold) {
      s.dragging = true;
      if (Usable(s.press)) s.press->OnPressCancelled();
      s.press.Reset();
      s.drag->OnBeginDrag(Event(screen, pos));
      s.lastPos = pos;
    } else if (s.dragging && Usable(s.drag) && !(pos == s.lastPos)) {
      s.drag->OnDrag(Event(screen, pos));
      s.lastPos = pos;
    }
  }
  if (up) {
    if (Usable(s.press)) {
      UiBehaviour* p = s.press.get();
      p->OnPointerUp(Event(screen, pos));
      // A click needs the release to be over the same control's area. Usable is asked again
      // because OnPointerUp may have disabled or destroyed the control.
      if (!s.dragging && FindHandler(hit, Want::Press) == p && Usable(s.press)) p->OnPointerClick(Event(screen, pos));
    }
    if (s.dragging && Usable(s.drag)) s.drag->OnEndDrag(Event(screen, pos));
    s.press.Reset();
    s.drag.Reset();
    s.dragging = false;
    s.gesture = false;  // consumed stays set for the rest of this frame
  }
}

bool UiEvents::IsPointerOverUi() { return S().over; }
bool UiEvents::PointerConsumed() { return S().consumed; }
UiBehaviour* UiEvents::pressedControl() { return S().press.get(); }
bool UiEvents::isDragging() { return S().dragging; }
float UiEvents::dragThreshold() { return S().threshold; }
void UiEvents::SetDragThreshold(float u) { S().threshold = u; }
// Also puts the drag threshold back to 24, and drops a running gesture without telling its
// handlers.
void UiEvents::Reset() { S() = State{}; }

}  // namespace tb
