// Routes the pointer to the UI before the world sees it. Process() runs once
// per frame right after Input::BeginFrame (the beginFrame hook): it finds the
// topmost graphic under the pointer (last drawn first; canvases by sorting
// order), sends presses, clicks and drags to the controls at or above it, and
// sets the flags world input checks:
//
//   if (Input::GetMouseButtonDown(0) && !UiEvents::PointerConsumed()) { ...tap
//   the world... }
//
// A blocker or any raycast target swallows the tap; an opacity group with
// blocksRaycasts off lets it fall through, one with interactable off still
// swallows it but its controls do not answer.
#pragma once

#include "engine/core/Math.h"

namespace tb {

class Graphic;
class Canvas;
class UiBehaviour;

class UiEvents {
public:
  /// Once per frame after Input::BeginFrame.
  static void Process();
  /// The pointer is over a UI graphic that takes hits.
  static bool IsPointerOverUi();
  /// The pointer gesture of this frame (press, hold or release) began on the
  /// UI.
  static bool PointerConsumed();
  /// Topmost hittable graphic at a screen point (pixels, y up), or null.
  static Graphic *Raycast(Vec2 screenPoint);
  /// The control holding the current press, if any.
  static UiBehaviour *pressedControl();
  static bool isDragging();
  /// Finger travel (canvas units) before a drag handler takes the gesture from
  /// a press.
  static float dragThreshold();
  static void SetDragThreshold(float canvasUnits);
  static void Reset();
};

} // namespace tb
