/*
 * Turns a JSON list of timed steps into pointer events on the Input queue. FromJson checks the
 * whole list first and gives each step an absolute time; Load only adds reading and parsing a
 * file. Pump then runs with the unscaled frame time: it lets go of a held tap, moves a running
 * gesture on, and delivers the steps that are due, in list order. A named tap or a scene wait
 * blocks the steps behind it until TryBlocking reports it over, and the lost time goes into
 * offset_, not into the steps. After a failure Pump does nothing more.
 */
#include "engine/input/ScriptedInput.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/Screen.h"
#include "engine/core/CanvasMath.h"

namespace tb {

namespace {

using nlohmann::json;

// Accepts exactly two numbers and leaves out untouched otherwise, so [1, 2, 3] and ["1", 2] are
// both refused.
bool ReadPoint(const json &v, Vec2 &out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    return false;
  out = {v[0].get<float>(), v[1].get<float>()};
  return true;
}

} // namespace

std::shared_ptr<ScriptedInput> ScriptedInput::FromJson(const json &doc,
                                                       const std::string &file,
                                                       std::string &error) {
  // Returns a bare nullptr, which converts to the empty shared_ptr at each return. An empty where
  // stands for the whole document and prints as "/".
  auto fail = [&](const std::string &where, const std::string &reason) {
    error = file + ": " + (where.empty() ? "/" : where) + ": " + reason;
    return nullptr;
  };
  if (!doc.is_array())
    return fail("", "expected a list of steps");
  auto script = std::make_shared<ScriptedInput>();
  script->file_ = file;
  // Time of the previous step: "at" replaces it, "wait" adds to it. Steps with at 1.0, then wait
  // 0.5, then neither, get the times 1.0, 1.5 and 1.5.
  double t = 0;
  for (size_t i = 0; i < doc.size(); ++i) {
    const json &s = doc[i];
    std::string at("/");
    at += std::to_string(i);
    if (!s.is_object())
      return fail(at, "expected an object");
    ScriptStep step;
    step.where = at;
    int actions = 0;
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string &key = it.key();
      const json &v = it.value();
      const std::string where = at + "/" + key;
      if (key == "at" || key == "wait") {
        if (!v.is_number())
          return fail(where, "expected a number of seconds");
        if (v.get<double>() < 0)
          return fail(where, "must not be negative");
      } else if (key == "tap" && v.is_string()) {
        // A string names a UI node. Any other "tap" value goes on to the point branch further
        // down, so the order of these two branches does not matter but the is_string test does.
        ++actions;
        step.action = ScriptStep::Action::TapNode;
        step.target = v.get<std::string>();
        if (step.target.empty() || step.target.front() == '/' ||
            step.target.back() == '/')
          return fail(where, "expected a node name or a path such as "
                             "\"Panel/ButtonClose\"");
      } else if (key == "wait_scene") {
        ++actions;
        if (!v.is_string() || v.get<std::string>().empty())
          return fail(where, "expected a scene name");
        step.action = ScriptStep::Action::WaitScene;
        step.target = v.get<std::string>();
      } else if (key == "swipe" || key == "drag") {
        ++actions;
        if (!v.is_array() || v.size() != 4 ||
            !std::all_of(v.begin(), v.end(),
                         [](const json &x) { return x.is_number(); }))
          return fail(where, "expected [x0, y0, x1, y1] with four numbers");
        step.action = key == "swipe" ? ScriptStep::Action::Swipe
                                     : ScriptStep::Action::Drag;
        step.point = {v[0].get<float>(), v[1].get<float>()};
        step.point2 = {v[2].get<float>(), v[3].get<float>()};
        // Default durations; a "seconds" field replaces them after the loop.
        step.seconds = key == "swipe" ? 0.3 : 0.5;
      } else if (key == "seconds") {
        // Only checks the range. The JSON object hands out its keys sorted, so "seconds" comes
        // before "swipe", and a value stored here would be overwritten by the swipe default of
        // 0.3.
        if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 60)
          return fail(where, "expected seconds above 0 and at most 60");
      } else if (key == "tap" || key == "press" || key == "move" ||
                 key == "release") {
        ++actions;
        if (!ReadPoint(v, step.point))
          return fail(where, "expected [x, y] with two numbers");
        step.action = key == "tap"     ? ScriptStep::Action::Tap
                      : key == "press" ? ScriptStep::Action::Press
                      : key == "move"  ? ScriptStep::Action::Move
                                       : ScriptStep::Action::Release;
      } else if (key == "space") {
        // A value that is not a string becomes empty, matches no space and ends in the error
        // below.
        const std::string sp = v.is_string() ? v.get<std::string>() : "";
        if (sp == "canvas")
          step.space = ScriptStep::Space::Canvas;
        else if (sp == "world")
          step.space = ScriptStep::Space::World;
        else if (sp == "screen")
          step.space = ScriptStep::Space::Screen;
        else
          return fail(where, "expected \"canvas\", \"world\" or \"screen\"");
      } else {
        return fail(where, "unknown field");
      }
    }
    // Runs once the action is known. A step without an action still holds the default Tap here, so
    // {"wait": 1, "seconds": 2} is refused too.
    if (s.contains("seconds")) {
      if (step.action != ScriptStep::Action::Swipe &&
          step.action != ScriptStep::Action::Drag)
        return fail(at + "/seconds", "only a swipe or a drag takes seconds");
      step.seconds = s["seconds"].get<double>();
    }
    if (s.contains("at") && s.contains("wait"))
      return fail(at, "give either \"at\" or \"wait\", not both");
    // Each action key overwrites step.action, so with two of them the winner would depend on key
    // sorting, not on the order written in the script.
    if (actions > 1)
      return fail(
          at,
          "expected at most one of \"tap\", \"press\", \"move\", "
          "\"release\", \"swipe\", \"drag\", \"wait_scene\"");
    if (actions == 0) {
      // A pure wait: it only holds the script (and a scripted run) open.
      if (!s.contains("at") && !s.contains("wait"))
        return fail(at, "expected an action (\"tap\", \"press\", \"move\", "
                        "\"release\", \"swipe\", \"drag\", \"wait_scene\") "
                        "or a wait");
      step.action = ScriptStep::Action::Wait;
    }
    if (s.contains("at")) {
      const double a = s["at"].get<double>();
      // The small tolerance absorbs rounding in summed waits: three waits of 0.1 add up to
      // slightly more than 0.3, and an "at" of 0.3 after them must still pass.
      if (a + 1e-9 < t)
        return fail(at + "/at", "goes back in time (previous step at " +
                                    std::to_string(t) + " s)");
      t = a;
    } else if (s.contains("wait")) {
      t += s["wait"].get<double>();
    }
    step.at = t;
    script->steps_.push_back(step);
  }
  error.clear();
  return script;
}

std::shared_ptr<ScriptedInput> ScriptedInput::Load(const std::string &path,
                                                   std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": /: cannot be read";
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions turned off, a syntax error comes back as a discarded value instead of being
  // thrown.
  json doc = json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded()) {
    error = path + ": /: not valid JSON";
    return nullptr;
  }
  return FromJson(doc, path, error);
}

bool ScriptedInput::ToScreen(const ScriptStep &s, Vec2 &out) const {
  return ToScreen(s, s.point, out);
}

// Converts at the moment of delivery, so a canvas step uses the render size of that frame. Only a
// world step without a conversion function returns false, and the caller then skips that step
// without failing the script.
bool ScriptedInput::ToScreen(const ScriptStep &s, Vec2 point, Vec2 &out) const {
  switch (s.space) {
  case ScriptStep::Space::Screen:
    out = point;
    return true;
  case ScriptStep::Space::Canvas:
    out = CanvasToScreenExpand(point, static_cast<float>(Screen::width()),
                               static_cast<float>(Screen::height()));
    return true;
  case ScriptStep::Space::World:
    if (!worldToScreen_) {
      spdlog::error(
          "{}: {}/space: a world step needs a camera conversion; step skipped",
          file_, s.where);
      return false;
    }
    out = worldToScreen_(point);
    return true;
  }
  return false;
}

// Sets failed_ before calling out, so a callback that asks failed() already gets true. The message
// reads "file: /3: reason".
void ScriptedInput::Fail(const ScriptStep &s, const std::string &why) {
  failed_ = true;
  const std::string msg = file_ + ": " + s.where + ": " + why;
  spdlog::error("{}", msg);
  if (onFailed_)
    onFailed_(msg);
}

// True means the step is over, whether done or failed; false means Pump should ask again next
// frame. The timeouts compare blockedFor_, which Pump increases only after a false answer.
bool ScriptedInput::TryBlocking(const ScriptStep &s) {
  if (s.action == ScriptStep::Action::WaitScene) {
    if (sceneName_ && sceneName_() == s.target)
      return true;
    if (blockedFor_ >= kWaitSceneTimeout) {
      Fail(s, "the scene \"" + s.target + "\" was not loaded within " +
                  std::to_string(static_cast<int>(kWaitSceneTimeout)) + " s");
      return true;
    }
    return false;
  }
  // A named tap.
  const ScriptNodeQuery q =
      findNode_ ? findNode_(s.target) : ScriptNodeQuery{};
  // An ambiguous name fails immediately; only a node that is not found is waited for.
  if (q.result == ScriptNodeQuery::Result::Several) {
    Fail(s, "more than one node matches \"" + s.target + "\": " + q.detail);
    return true;
  }
  if (q.result == ScriptNodeQuery::Result::Found) {
    Input::Enqueue(InputEvent::Move(q.screenPoint));
    Input::Enqueue(InputEvent::Press(q.screenPoint));
    // The matching release is queued by the next Pump, which also keeps later steps waiting until
    // then.
    releasePending_ = true;
    releaseAt_ = q.screenPoint;
    return true;
  }
  if (blockedFor_ >= kTapNodeTimeout) {
    Fail(s, "no visible, interactable node \"" + s.target + "\" within " +
                std::to_string(static_cast<int>(kTapNodeTimeout)) + " s");
    return true;
  }
  return false;
}

// Queues one frame of a swipe or drag. A swipe is released in the frame that reaches its end. A
// drag starts with restFrames at 2: it reaches the end, repeats the end position in the next
// frame, and is released in the one after.
void ScriptedInput::StepGesture(float dt) {
  Gesture &g = gesture_;
  if (g.rest) {
    // A drag rests at its end a frame, so nothing reads it as a flick.
    if (--g.restFrames > 0) {
      Input::Enqueue(InputEvent::Move(g.to));
      return;
    }
    Input::Enqueue(InputEvent::Release(g.to));
    // Resetting the gesture clears active, which lets Pump go on to later steps.
    g = {};
    return;
  }
  g.t += dt;
  // Share of the path covered, held at 1 so that a long frame cannot overshoot. With a duration of
  // 0.5 s and 0.125 s passed, k is 0.25 and the finger is a quarter of the way along.
  const float k = g.duration > 0
                      ? static_cast<float>(std::min(1.0, g.t / g.duration))
                      : 1.0f;
  const Vec2 p = g.from + (g.to - g.from) * k;
  Input::Enqueue(InputEvent::Move(p));
  if (k < 1)
    return;
  if (g.restFrames > 0) {
    g.rest = true;
    return;
  }
  Input::Enqueue(InputEvent::Release(g.to));
  g = {};
}

void ScriptedInput::Pump(float unscaledDelta) {
  if (failed_)
    return;
  // The first pump is the script's time zero.
  if (started_)
    elapsed_ += unscaledDelta;
  // The first frame's delta covers time before the script began, so it counts neither for the
  // clock nor for gestures and timeouts.
  const float dt = started_ ? unscaledDelta : 0.0f;
  started_ = true;
  // Comes before any new event, so the old tap is up before another step can press.
  if (releasePending_) {
    Input::Enqueue(InputEvent::Release(releaseAt_));
    releasePending_ = false;
  }
  if (gesture_.active) {
    StepGesture(dt);
    // Steps that fall due during a gesture wait for it; once it ends they follow in the same
    // frame.
    if (gesture_.active)
      return;
  }
  // Summed frame times can land a hair below a step's time; without this margin the step would
  // slip by a frame.
  constexpr double kEps = 1e-6;
  // A tap holds its release for the next frame; later steps wait behind it.
  while (next_ < steps_.size() && !releasePending_ && !gesture_.active &&
         !failed_ && steps_[next_].at + offset_ <= elapsed_ + kEps) {
    const ScriptStep &s = steps_[next_];
    if (s.action == ScriptStep::Action::TapNode ||
        s.action == ScriptStep::Action::WaitScene) {
      if (!TryBlocking(s)) {
        // next_ stays where it is, so the same step is tried again in the next frame.
        blockedFor_ += dt;
        break;
      }
      // Later steps keep their spacing from this moment.
      offset_ = std::max(offset_, elapsed_ - s.at);
      blockedFor_ = 0;
      ++next_;
      continue;
    }
    // Moves on before the conversion, so a step that cannot be converted is dropped, not retried
    // forever.
    ++next_;
    Vec2 p;
    if (s.action == ScriptStep::Action::Wait || !ToScreen(s, p))
      continue;
    switch (s.action) {
    case ScriptStep::Action::Tap:
      Input::Enqueue(InputEvent::Move(p));
      Input::Enqueue(InputEvent::Press(p));
      releasePending_ = true;
      releaseAt_ = p;
      break;
    case ScriptStep::Action::Press:
      Input::Enqueue(InputEvent::Move(p));
      Input::Enqueue(InputEvent::Press(p));
      break;
    case ScriptStep::Action::Move:
      Input::Enqueue(InputEvent::Move(p));
      break;
    case ScriptStep::Action::Release:
      Input::Enqueue(InputEvent::Move(p));
      Input::Enqueue(InputEvent::Release(p));
      break;
    case ScriptStep::Action::Swipe:
    case ScriptStep::Action::Drag: {
      Vec2 to;
      // The end point is converted before anything is queued, so a failure here cannot leave a
      // press without its release.
      if (!ToScreen(s, s.point2, to))
        break;
      Input::Enqueue(InputEvent::Move(p));
      Input::Enqueue(InputEvent::Press(p));
      // Setting active ends the loop; the first movement comes with the next Pump.
      gesture_ = {true, false, p, to, s.seconds, 0,
                  s.action == ScriptStep::Action::Drag ? 2 : 0};
      break;
    }
    default:
      break;
    }
  }
  // A failing last step also moves next_ to the end, hence the failed_ test. A final tap is
  // reported one Pump later, after its release.
  if (finished() && !reported_ && !failed_) {
    reported_ = true;
    spdlog::info("{}: input script ended after {:.3f} s", file_, elapsed_);
    if (onFinished_)
      onFinished_();
  }
}

} // namespace tb
