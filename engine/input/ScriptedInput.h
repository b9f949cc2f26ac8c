// Scripted pointer input for headless runs, bots and scenario tests. A script
// is a JSON list of timed steps, fed through the same queue as SDL events:
//
//   [ {"at": 1.0, "tap": [0, -300]},                    // canvas units
//   (default)
//     {"wait": 0.5, "press": [2.5, 4], "space": "world"},
//     {"wait": 0.1, "move": [400, 900], "space": "screen"},
//     {"wait": 0.1, "release": [400, 900], "space": "screen"},
//     {"wait": 2.0} ]                                     // just waits
//
//   {"tap": "ButtonStart"}              // a UI node by name or by the end of its path
//   {"wait_scene": "Home"}               // holds the script until that scene is loaded
//   {"swipe": [0, 0, -600, 0], "seconds": 0.3}   // press, move over the frames, release
//   {"drag": [0, 0, 300, 200], "seconds": 0.5}   // the same, resting at the end before the release
//
// "at" is seconds from the script's start, "wait" seconds after the previous
// step (neither: at once). A named tap waits up to 30 s for exactly one
// visible, interactable node of that name that a tap would reach, then taps
// its centre; a wait_scene waits for the scene. Steps after them keep their
// spacing from the moment they were done. A named tap that finds no node, or
// more than one, fails the script (SetOnFailed). Times are unscaled, so a paused game still gets
// its taps. A tap is a press, then a release in the next frame. Spaces:
// "canvas" (the 1080 x 1920 expanding reference, origin centre, y up),
// "world" (through the camera conversion given to SetWorldToScreen) and
// "screen" (pixels, origin bottom-left, y up).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace tb {

struct ScriptStep {
  enum class Action { Tap, Press, Move, Release, Wait, TapNode, WaitScene, Swipe, Drag };
  enum class Space { Canvas, World, Screen };
  double at = 0; // seconds from the start of the script
  Action action = Action::Tap;
  Vec2 point;
  Space space = Space::Canvas;
  std::string where; // "/3", for messages
  std::string target; // TapNode: the name or path end; WaitScene: the scene
  Vec2 point2;        // Swipe, Drag: where the finger ends
  double seconds = 0; // Swipe, Drag: how long the finger moves
};

/// What a named tap found: the screen point of the one node, or why not.
struct ScriptNodeQuery {
  enum class Result { Found, None, Several };
  Result result = Result::None;
  Vec2 screenPoint;
  std::string detail; // Several: the matching paths
};

class ScriptedInput : public InputSource {
public:
  /// World point to screen pixels (y up), usually the battle camera's
  /// conversion.
  using WorldToScreen = std::function<Vec2(Vec2 world)>;

  /// Validates a parsed script; on failure returns null and sets error to
  /// "file: /json/pointer: reason".
  static std::shared_ptr<ScriptedInput> FromJson(const nlohmann::json &doc,
                                                 const std::string &file,
                                                 std::string &error);
  /// Reads and validates a script file (same error form; unreadable or
  /// malformed JSON included).
  static std::shared_ptr<ScriptedInput> Load(const std::string &path,
                                             std::string &error);

  void SetWorldToScreen(WorldToScreen fn) { worldToScreen_ = std::move(fn); }
  /// Called once when the last event of the script has been queued.
  void SetOnFinished(std::function<void()> fn) { onFinished_ = std::move(fn); }
  /// Finds UI nodes for named taps (the UI lives above this layer).
  void SetNodeFinder(std::function<ScriptNodeQuery(const std::string &)> fn) {
    findNode_ = std::move(fn);
  }
  /// The loaded scene's name, for wait_scene.
  void SetSceneName(std::function<std::string()> fn) {
    sceneName_ = std::move(fn);
  }
  /// Called once with the reason when a step cannot be done; the script stops.
  void SetOnFailed(std::function<void(const std::string &)> fn) {
    onFailed_ = std::move(fn);
  }
  bool failed() const { return failed_; }
  /// Seconds a named tap waits for its node.
  static constexpr double kTapNodeTimeout = 30;
  /// Seconds a wait_scene waits.
  static constexpr double kWaitSceneTimeout = 120;

  void Pump(float unscaledDelta) override;
  /// Every step has been delivered to the queue.
  bool finished() const {
    return next_ >= steps_.size() && !releasePending_ && !gesture_.active;
  }
  double elapsed() const { return elapsed_; }
  const std::vector<ScriptStep> &steps() const { return steps_; }

private:
  bool ToScreen(const ScriptStep &s, Vec2 &out) const;
  bool ToScreen(const ScriptStep &s, Vec2 canvasOrWorld, Vec2 &out) const;
  /// A blocking step: true once done (or failed).
  bool TryBlocking(const ScriptStep &s);
  void Fail(const ScriptStep &s, const std::string &why);
  void StepGesture(float dt);

  struct Gesture {
    bool active = false, rest = false;
    Vec2 from, to;
    double duration = 0, t = 0;
    int restFrames = 0;
  };
  Gesture gesture_;
  double offset_ = 0;     // seconds later steps were pushed back by blocking ones
  double blockedFor_ = 0; // seconds the current blocking step has waited
  bool failed_ = false;
  std::function<ScriptNodeQuery(const std::string &)> findNode_;
  std::function<std::string()> sceneName_;
  std::function<void(const std::string &)> onFailed_;

  std::string file_;
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  double elapsed_ = 0;
  bool started_ = false;
  bool releasePending_ = false;
  Vec2 releaseAt_;
  bool reported_ = false;
  WorldToScreen worldToScreen_;
  std::function<void()> onFinished_;
};

} // namespace tb
