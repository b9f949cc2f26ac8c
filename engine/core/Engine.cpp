#include "engine/core/Engine.h"

#include "engine/core/Clock.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/RoutineHooks.h"

namespace tb {

namespace {
float accumulator = 0;
bool paused = false;                       // the app is in the background: game time stands still
constexpr int kMaxFixedStepsPerFrame = 8;  // a long stall must not spiral
}  // namespace

Engine::Hooks& Engine::hooks() {
  static Hooks h;
  return h;
}

void Engine::ForEachScene(const std::function<void(Scene&)>& fn) {
  // Kept objects first: managers kept across loads are set up before the screen's.
  fn(SceneManager::persistent());
  if (Scene* s = SceneManager::active()) fn(*s);
}

void Engine::Frame(float unscaledDelta) {
  auto& h = hooks();
  if (paused) {
    // Nothing of the game moves while paused (updates, routines, tweens, delayed calls,
    // physics, the clock); work of other threads still lands, and the picture stays.
    MainThreadQueue::Get().Drain();
    if (h.render) h.render();
    return;
  }
  Time::BeginFrame(unscaledDelta);
  Clock::AdvanceGameTime(unscaledDelta);
  MainThreadQueue::Get().Drain();
  if (h.beginFrame) h.beginFrame();

  ForEachScene([](Scene& s) { s.RunStarts(); });
  ForEachScene([](Scene& s) { s.RunUpdate(); });
  RoutineHooks::ResumeUpdate();
  if (h.tweens) h.tweens(Time::deltaTime(), Time::unscaledDeltaTime());

  accumulator += Time::deltaTime();
  const float step = Time::fixedDeltaTime();
  int steps = 0;
  while (accumulator + 1e-6f >= step && steps < kMaxFixedStepsPerFrame) {
    accumulator -= step;
    ++steps;
    ForEachScene([step](Scene& s) { s.RunFixedUpdate(step); });
  }
  if (steps == kMaxFixedStepsPerFrame) accumulator = 0;

  ForEachScene([](Scene& s) { s.RunLateUpdate(); });
  RoutineHooks::ResumeEndOfFrame();
  ForEachScene([](Scene& s) { s.RunLateFrame(); });
  ForEachScene([](Scene& s) { s.FlushDestroyed(); });

  if (!SceneManager::pendingLoad().empty()) {
    if (h.beforeSceneLoad) h.beforeSceneLoad();
    SceneManager::ApplyPendingLoad();
  }
  if (h.render) h.render();
}

void Engine::Pause(bool pause) {
  if (hooks().pause) hooks().pause(pause);
  ForEachScene([pause](Scene& s) { s.BroadcastPause(pause); });
  paused = pause;
}

bool Engine::isPaused() { return paused; }

void Engine::Quit() {
  ForEachScene([](Scene& s) { s.BroadcastQuit(); });
}

float Engine::fixedAccumulator() { return accumulator; }

void Engine::Reset() {
  accumulator = 0;
  paused = false;
  SceneManager::Shutdown();
  RoutineHooks::Clear();
  Time::Reset();
}

}  // namespace tb
