// The frame loop's calls into the routine scheduler. Routines (engine/routine)
// are built on the core, so the core cannot name them: the scheduler fills these
// in when it is made, and until then there is nothing to resume or stop.
#pragma once

namespace tb {

class Component;

struct RoutineHooks {
  void (*stopOwner)(const Component*) = nullptr;
  void (*resumeUpdate)() = nullptr;
  void (*resumeEndOfFrame)() = nullptr;
  void (*clear)() = nullptr;

  static RoutineHooks& Get() {
    static RoutineHooks hooks;
    return hooks;
  }
  static void StopOwner(const Component* c) {
    if (Get().stopOwner) Get().stopOwner(c);
  }
  static void ResumeUpdate() {
    if (Get().resumeUpdate) Get().resumeUpdate();
  }
  static void ResumeEndOfFrame() {
    if (Get().resumeEndOfFrame) Get().resumeEndOfFrame();
  }
  static void Clear() {
    if (Get().clear) Get().clear();
  }
};

}  // namespace tb
