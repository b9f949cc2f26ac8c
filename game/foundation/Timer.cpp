/*
 * Runs a task after a delay as a routine on the owner; a delay of exactly zero runs it before
 * Schedule returns.
 */
#include "game/foundation/Timer.h"

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace tb {

namespace {
Routine RunLater(float delay, Timer::Task task) {
  co_await WaitSeconds{delay};
  task();
}
}  // namespace

void Timer::Schedule(Component* owner, float delay, Task task) {
  behaviour = owner;
  if (delay == 0.0f) {
    task();
    return;
  }
  StartRoutine(owner, RunLater(delay, std::move(task)));
}

}  // namespace tb
