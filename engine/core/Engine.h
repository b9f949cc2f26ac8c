// The frame loop in one place. A frame runs: main-thread queue, input,
// Start of new components, Update, routines, tweens and delayed calls, fixed
// physics steps, LateUpdate, end-of-frame routines, scene services, the
// destroy queue, a pending scene load, and last the render.
#pragma once

#include <functional>
#include <vector>

namespace tb {

class Scene;

class Engine {
 public:
  /// Systems outside the core hook into fixed points of the frame.
  struct Hooks {
    std::function<void()> beginFrame;                      // after the main-thread queue: events and input
    std::function<void(float dt, float unscaled)> tweens;  // after routines
    std::function<void()> beforeSceneLoad;                 // a load is about to replace the scene
    std::function<void()> render;                          // last
    std::function<void(bool paused)> pause;                // the app went to the background or came back
  };
  static Hooks& hooks();

  /// Runs one frame of `unscaledDelta` seconds.
  static void Frame(float unscaledDelta);
  /// Pause/resume and quit, delivered to every active component. While paused a
  /// frame only drains the main-thread queue and renders: game time stands still.
  static void Pause(bool paused);
  static bool isPaused();
  static void Quit();
  /// Game time not yet consumed by fixed steps.
  static float fixedAccumulator();
  static void Reset();

 private:
  static void ForEachScene(const std::function<void(Scene&)>& fn);
};

}  // namespace tb
