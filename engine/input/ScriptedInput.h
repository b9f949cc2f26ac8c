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
// "at" is seconds from the script's start, "wait" seconds after the previous
// step (neither: at once). Times are unscaled, so a paused game still gets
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
  enum class Action { Tap, Press, Move, Release, Wait };
  enum class Space { Canvas, World, Screen };
  double at = 0; // seconds from the start of the script
  Action action = Action::Tap;
  Vec2 point;
  Space space = Space::Canvas;
  std::string where; // "/3", for messages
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

  void Pump(float unscaledDelta) override;
  /// Every step has been delivered to the queue.
  bool finished() const { return next_ >= steps_.size() && !releasePending_; }
  double elapsed() const { return elapsed_; }
  const std::vector<ScriptStep> &steps() const { return steps_; }

private:
  bool ToScreen(const ScriptStep &s, Vec2 &out) const;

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
