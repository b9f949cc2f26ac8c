/*
 * Turns changes of a component's enabled flag into paired OnEnable and OnDisable calls, with
 * enabledCalled_ recording which ran last.
 */
#include "engine/core/Component.h"

#include "engine/core/Node.h"
#include "engine/core/RoutineHooks.h"

namespace tb {

Component::~Component() { MarkDead(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before Awake or under an inactive node only the flag changes; no callback runs here.
  if (!node_ || !node_->activeInHierarchy() || !awoken_) return;
  if (on && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    StopAllRoutines();
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && node_ && node_->activeInHierarchy();
}

void Component::StopAllRoutines() { RoutineHooks::StopOwner(this); }

}  // namespace tb
