// Pointer, touch and wheel state of the current frame behind the static
// facade casual game code expects (GetMouseButtonDown(0), mousePosition ...).
//
// Every source feeds ONE queue: SDL events in a window (FeedSdlEvent) and
// scripted steps in headless runs (an InputSource pumped by BeginFrame), so a
// test drives the game exactly as a player does. BeginFrame applies the queue
// once per frame from the frame loop's beginFrame hook. The pointer makes at
// most one press or release per frame, and each finger at most one change:
// a click whose press and release land in one frame shows the press in that
// frame and the release in the next, so no handler misses either edge, and
// the position read in a press frame is where the press happened.
//
// Positions are screen pixels with the origin at the bottom-left and y up
// (the convention of the canvas converter and Camera2D::ScreenPointToWorld).
// On phones SDL turns touches into mouse events too, so the pointer API works
// there unchanged; the touch list carries every finger.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

union SDL_Event;

namespace tb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;      // screen pixels, y up
  Vec2 deltaPosition; // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

/// One raw input happening, in the queue's common form.
struct InputEvent {
  enum class Type {
    PointerDown,
    PointerUp,
    PointerMove,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    Wheel
  };
  Type type = Type::PointerMove;
  int id = 0;    // mouse button (0 left, 1 right, 2 middle) or finger id
  Vec2 position; // screen pixels, y up
  Vec2 wheel;    // Wheel only: x right, y away from the user

  static InputEvent Press(Vec2 p, int button = 0) {
    return {Type::PointerDown, button, p, {}};
  }
  static InputEvent Release(Vec2 p, int button = 0) {
    return {Type::PointerUp, button, p, {}};
  }
  static InputEvent Move(Vec2 p) { return {Type::PointerMove, 0, p, {}}; }
  static InputEvent Scroll(Vec2 delta) { return {Type::Wheel, 0, {}, delta}; }
};

/// Something that produces input events each frame (scripted steps, a bot).
class InputSource {
public:
  virtual ~InputSource() = default;
  /// Called once per frame before the queue is applied; pushes with
  /// Input::Enqueue.
  virtual void Pump(float unscaledDelta) = 0;
};

class Input {
public:
  static constexpr int kMouseButtons = 3;

  /// The button went down this frame.
  static bool GetMouseButtonDown(int button);
  /// The button is held.
  static bool GetMouseButton(int button);
  /// The button was released this frame.
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
  /// Pointer movement since the previous frame, pixels.
  static Vec2 mouseDelta();
  static Vec2 mouseScrollDelta();
  static int touchCount();
  /// Touch i of this frame (a default Touch when out of range).
  static Touch GetTouch(int i);

  /// The one way in: every source ends up here.
  static void Enqueue(const InputEvent &e);
  /// Translates a window event into the queue (mouse, wheel, fingers scaled to
  /// pixels).
  static void FeedSdlEvent(const SDL_Event &e);
  static void AddSource(std::shared_ptr<InputSource> source);
  static void RemoveSource(const InputSource *source);
  /// Pumps the sources and applies the queued events; call once per frame from
  /// the beginFrame hook.
  static void BeginFrame();
  /// Told of every press the frame accepted (button, position); the app traces
  /// them.
  static void
  SetPressObserver(std::function<void(int button, Vec2 position)> fn);
  /// Events waiting for a later frame.
  static size_t pendingCount();
  /// Clears state, queue, sources and observer.
  static void Reset();
};

} // namespace tb
