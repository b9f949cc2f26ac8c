/*
 * Collects mouse, wheel and finger input in one queue and turns it, once per frame, into the state
 * that the getters read. FeedSdlEvent converts window events to bottom-left pixels and enqueues
 * them; BeginFrame first clears last frame's edges, then pumps the sources, then applies the queue
 * in order. Events that would hide a press or release from the game are held back and put at the
 * front of the next frame's queue. All of it lives in one static State without locking, so calls
 * belong on one thread.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine/core/Time.h"
#include "engine/input/Screen.h"

namespace tb {

namespace {

struct State {
  std::array<bool, Input::kMouseButtons> held{}, down{}, up{};
  Vec2 mouse, mouseDelta, wheel;
  std::vector<Touch> touches;
  std::vector<InputEvent> queue;
  std::vector<std::shared_ptr<InputSource>> sources;
  std::function<void(int, Vec2)> pressObserver;
  std::unordered_map<int64_t, int> sdlFingers; // SDL finger id -> our small id
};

State &S() {
  static State s;
  return s;
}

bool IsPointer(InputEvent::Type t) {
  return t == InputEvent::Type::PointerDown ||
         t == InputEvent::Type::PointerUp || t == InputEvent::Type::PointerMove;
}

// The result points into the touches vector, so it holds only until a touch is added or erased.
Touch *FindTouch(int id) {
  for (auto &t : S().touches)
    if (t.fingerId == id)
      return &t;
  return nullptr;
}

// SDL window coordinates (y down) to our pixels (y up).
Vec2 FromWindow(float x, float y) {
  // With 2 pixels per point and a screen 1000 pixels high, window y 100 becomes 1000 - 200 = 800.
  return {x * Screen::pointToPixelX(),
          static_cast<float>(Screen::height()) - y * Screen::pointToPixelY()};
}

// SDL's normalised finger coordinates to our pixels.
Vec2 FromNormalised(float x, float y) {
  return {x * Screen::width(), (1.0f - y) * Screen::height()};
}

// SDL numbers the middle button before the right one, while here right is 1 and middle is 2. Other
// buttons give -1 and are dropped by the caller.
int MapButton(uint8_t sdlButton) {
  switch (sdlButton) {
  case SDL_BUTTON_LEFT:
    return 0;
  case SDL_BUTTON_RIGHT:
    return 1;
  case SDL_BUTTON_MIDDLE:
    return 2;
  default:
    return -1;
  }
}

int FingerId(int64_t sdlId, bool create) {
  auto &map = S().sdlFingers;
  auto it = map.find(sdlId);
  if (it != map.end())
    return it->second;
  if (!create)
    return -1;
  int id = 0; // lowest free, like phones number their fingers
  // Tries 0, 1, 2 ... against the ids in use: with 0 and 2 taken it stops at 1. The break leaves
  // before ++id, which would otherwise skip past the free id.
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (auto &[k, v] : map)
      if (v == id)
        taken = true;
    if (!taken)
      break;
  }
  map[sdlId] = id;
  return id;
}

} // namespace

bool Input::GetMouseButtonDown(int b) {
  return b >= 0 && b < kMouseButtons && S().down[b];
}
bool Input::GetMouseButton(int b) {
  return b >= 0 && b < kMouseButtons && S().held[b];
}
bool Input::GetMouseButtonUp(int b) {
  return b >= 0 && b < kMouseButtons && S().up[b];
}
Vec2 Input::mousePosition() { return S().mouse; }
Vec2 Input::mouseDelta() { return S().mouseDelta; }
Vec2 Input::mouseScrollDelta() { return S().wheel; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  const auto &t = S().touches;
  return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}

void Input::Enqueue(const InputEvent &e) { S().queue.push_back(e); }

void Input::FeedSdlEvent(const SDL_Event &e) {
  switch (e.type) {
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    const int b = MapButton(e.button.button);
    if (b < 0)
      return;
    const Vec2 p = FromWindow(static_cast<float>(e.button.x),
                              static_cast<float>(e.button.y));
    Enqueue(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Press(p, b)
                                          : InputEvent::Release(p, b));
    return;
  }
  case SDL_MOUSEMOTION:
    Enqueue(InputEvent::Move(FromWindow(static_cast<float>(e.motion.x),
                                        static_cast<float>(e.motion.y))));
    return;
  case SDL_MOUSEWHEEL: {
    Vec2 d{e.wheel.preciseX, e.wheel.preciseY};
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
      d = -d;
    Enqueue(InputEvent::Scroll(d));
    return;
  }
  case SDL_FINGERDOWN:
  case SDL_FINGERMOTION:
  case SDL_FINGERUP: {
    if (e.tfinger.touchId == SDL_MOUSE_TOUCHID)
      return; // a mouse dressed as a finger: the pointer has it
    // Only a finger-down may claim an id; motion or lift of an unknown finger yields -1 and is
    // ignored.
    const int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
    if (id < 0)
      return;
    InputEvent ev;
    ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::TouchDown
              : e.type == SDL_FINGERUP ? InputEvent::Type::TouchUp
                                       : InputEvent::Type::TouchMove;
    ev.id = id;
    ev.position = FromNormalised(e.tfinger.x, e.tfinger.y);
    if (e.type == SDL_FINGERUP)
      S().sdlFingers.erase(e.tfinger.fingerId);
    Enqueue(ev);
    return;
  }
  case SDL_WINDOWEVENT:
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      // Keep the pixel-per-point ratio; the platform may correct it with
      // SetSize.
      const float sx = Screen::pointToPixelX(), sy = Screen::pointToPixelY();
      const int w = e.window.data1, h = e.window.data2;
      // At 2 pixels per point, a window resized to 400 x 800 points gives a screen of 800 x 1600
      // pixels.
      Screen::SetSize(static_cast<int>(w * sx), static_cast<int>(h * sy), w, h);
    }
    return;
  default:
    return;
  }
}

void Input::AddSource(std::shared_ptr<InputSource> source) {
  if (source)
    S().sources.push_back(std::move(source));
}

void Input::RemoveSource(const InputSource *source) {
  auto &v = S().sources;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const auto &s) { return s.get() == source; }),
          v.end());
}

void Input::SetPressObserver(std::function<void(int, Vec2)> fn) {
  S().pressObserver = std::move(fn);
}

size_t Input::pendingCount() { return S().queue.size(); }

void Input::BeginFrame() {
  State &s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.wheel = {};
  const Vec2 mouseBefore = s.mouse;
  // Finished touches are dropped here rather than when they end, so the game sees the Ended or
  // Canceled phase for one frame.
  std::erase_if(s.touches, [](const Touch &t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto &t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }

  // Copy: a source may add or remove sources while pumping.
  auto sources = s.sources;
  // Runs before the queue is taken, so what a source enqueues is applied this frame. The copy
  // shares ownership, so a source that removes itself stays alive through its own Pump.
  for (auto &src : sources)
    src->Pump(Time::unscaledDeltaTime());

  std::vector<InputEvent> queue;
  // Leaves s.queue empty, so an observer that enqueues during the loop does not disturb the vector
  // being walked.
  queue.swap(s.queue);
  std::vector<InputEvent> later;
  bool pointerDeferred = false;
  std::vector<int> deferredFingers;
  std::vector<int> changedFingers;
  auto fingerIn = [](const std::vector<int> &v, int id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  };

  for (const InputEvent &e : queue) {
    using T = InputEvent::Type;
    if (IsPointer(e.type)) {
      // For press, move, release in one frame, the press is applied and the other two wait; the
      // next frame applies the move and then the release. Moves must wait too, or mousePosition
      // would leave the press point.
      if (pointerDeferred) {
        later.push_back(e);
        continue;
      }
      if (e.type == T::PointerMove) {
        s.mouse = e.position;
        continue;
      }
      const int b = e.id;
      if (b < 0 || b >= kMouseButtons)
        continue;
      const bool press = e.type == T::PointerDown;
      if (s.held[b] == press) { // a stray repeat: only the position counts
        s.mouse = e.position;
        continue;
      }
      // The rest of the pointer's events wait, so this frame reads the position
      // of its press or release.
      pointerDeferred = true;
      s.mouse = e.position;
      s.held[b] = press;
      (press ? s.down : s.up)[b] = true;
      if (press && s.pressObserver)
        s.pressObserver(b, e.position);
      continue;
    }
    if (e.type == T::Wheel) {
      // Wheel steps add up within the frame and are not held back by a deferred pointer.
      s.wheel += e.wheel;
      continue;
    }
    // Touches.
    if (fingerIn(deferredFingers, e.id)) {
      later.push_back(e);
      continue;
    }
    Touch *t = FindTouch(e.id);
    if (e.type == T::TouchDown) {
      if (t)
        continue; // already down
      s.touches.push_back({e.id, e.position, {}, TouchPhase::Began});
      changedFingers.push_back(e.id);
    } else if (e.type == T::TouchMove) {
      if (!t)
        continue;
      // Several moves in a frame add up: x going 10, 14, 20 gives a delta of 4 + 6 = 10.
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      // A touch that began this frame keeps Began even if it also moved, so its start is not
      // missed.
      if (t->phase == TouchPhase::Stationary)
        t->phase = TouchPhase::Moved;
    } else {
      if (!t)
        continue;
      // A finger that began this frame cannot end in it: the lift waits, and so do its later
      // events, which keeps them in order.
      if (fingerIn(changedFingers, e.id)) {
        deferredFingers.push_back(e.id);
        later.push_back(e);
        continue;
      }
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase =
          e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      changedFingers.push_back(e.id);
    }
  }
  // A new touch has no previous frame to differ from, so moves made since it landed are left out
  // of its delta.
  for (auto &t : s.touches)
    if (t.phase == TouchPhase::Began)
      t.deltaPosition = {};
  s.mouseDelta = s.mouse - mouseBefore;
  // Whatever arrived while applying (an observer enqueuing) goes behind the
  // deferred events.
  later.insert(later.end(), s.queue.begin(), s.queue.end());
  s.queue.swap(later);
}

void Input::Reset() {
  State &s = S();
  // Finger ids are forgotten as well, so a finger still on the screen is ignored until it is put
  // down again.
  s = State{};
}

} // namespace tb
