// Per-frame routines as C++20 coroutines. A routine is owned by a component
// and resumed by the frame loop; it may wait one frame, seconds of game or
// real time, a condition, the end of the frame, or another routine. A routine
// whose owner stops it, is disabled or is destroyed never resumes.
//
//   Routine Blink() { for (;;) { Toggle(); co_await WaitSeconds{0.5f}; } }
//   StartRoutine(this, Blink());
//
// GCC 12 destroys a lambda written inside a co_await expression twice. Capture
// only `this`, pointers or references there, or name the wait first:
//   WaitUntil landed{[ref = Ref<Node>(n)] { return !ref; }};
//   co_await landed;
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace tb {

class Component;

enum class WaitKind { None, NextFrame, Seconds, Realtime, Until, EndOfFrame, Child };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;
  int64_t frame = 0;
  std::function<bool()> condition;
  uint64_t child = 0;
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

  // Awaiting a routine runs it as a child under the same owner until it ends.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the next frame.
struct NextFrame {
  detail::WaitAwaiter operator co_await() const;
};
/// Resumes once this many seconds of scaled game time have passed.
struct WaitSeconds {
  float seconds = 0;
  detail::WaitAwaiter operator co_await() const;
};
/// Resumes once this many seconds of real (unscaled) time have passed.
struct WaitRealtime {
  float seconds = 0;
  detail::WaitAwaiter operator co_await() const;
};
/// Resumes in the first frame whose check finds the condition true.
struct WaitUntil {
  std::function<bool()> condition;
  detail::WaitAwaiter operator co_await() const;
};
/// Resumes after LateUpdate of this frame.
struct EndOfFrame {
  detail::WaitAwaiter operator co_await() const;
};

/// Identifies a running routine so it can be stopped.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

class RoutineScheduler {
 public:
  static RoutineScheduler& Get();

  /// Runs the routine up to its first wait, then resumes it every frame as it asks.
  RoutineId Start(Component* owner, Routine routine);
  void Stop(RoutineId id);
  void StopOwner(const Component* owner);
  bool IsRunning(RoutineId id) const;
  size_t Count() const;

  /// Frame-loop phases.
  void ResumeUpdate();
  void ResumeEndOfFrame();
  void Clear();

 private:
  struct Entry {
    uint64_t id = 0;
    Ref<Component> owner;
    const Component* ownerRaw = nullptr;
    Routine::Handle handle;
    uint64_t parent = 0;  // waiting for this routine's end
    bool stopped = false;
    bool running = false;
  };
  friend class Routine;
  friend struct detail::WaitAwaiter;

  Entry* Find(uint64_t id);
  void ResumeEntry(size_t index);
  void ResumePass(bool endOfFrame);
  void Reap();
  bool Ready(size_t index, bool endOfFrame);
  uint64_t StartChild(const Component* owner, Routine::Handle h, uint64_t parentId);

  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t current_ = 0;  // id of the routine being resumed
  int walking_ = 0;       // a resume pass is walking entries_: no reaping until it ends
  bool dirty_ = false;
};

/// Shorthands used by components.
inline RoutineId StartRoutine(Component* owner, Routine r) { return RoutineScheduler::Get().Start(owner, std::move(r)); }
inline void StopRoutine(RoutineId id) { RoutineScheduler::Get().Stop(id); }

}  // namespace tb
