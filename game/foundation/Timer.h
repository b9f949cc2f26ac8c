// Delayed actions owned by a component: they die with it.
#pragma once

#include <functional>

namespace tb {

class Component;

class Timer {
 public:
  using Task = std::function<void()>;
  /// The component most recently passed to Schedule.
  static inline Component* behaviour = nullptr;
  /// Runs `task` after `delay` seconds of game time (at once when delay is exactly 0).
  /// The task never runs if `owner` stops its routines or is destroyed first.
  static void Schedule(Component* owner, float delay, Task task);
};

}  // namespace tb
