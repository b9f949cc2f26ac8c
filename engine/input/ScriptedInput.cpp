#include "engine/input/ScriptedInput.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/Screen.h"
#include "engine/ui/CanvasMath.h"

namespace tb {

namespace {

using nlohmann::json;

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
  auto fail = [&](const std::string &where, const std::string &reason) {
    error = file + ": " + (where.empty() ? "/" : where) + ": " + reason;
    return nullptr;
  };
  if (!doc.is_array())
    return fail("", "expected a list of steps");
  auto script = std::make_shared<ScriptedInput>();
  script->file_ = file;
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
    if (s.contains("at") && s.contains("wait"))
      return fail(at, "give either \"at\" or \"wait\", not both");
    if (actions > 1)
      return fail(
          at,
          "expected at most one of \"tap\", \"press\", \"move\", \"release\"");
    if (actions == 0) {
      // A pure wait: it only holds the script (and a scripted run) open.
      if (!s.contains("at") && !s.contains("wait"))
        return fail(at, "expected an action (\"tap\", \"press\", \"move\", "
                        "\"release\") or a wait");
      step.action = ScriptStep::Action::Wait;
    }
    if (s.contains("at")) {
      const double a = s["at"].get<double>();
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
  json doc = json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded()) {
    error = path + ": /: not valid JSON";
    return nullptr;
  }
  return FromJson(doc, path, error);
}

bool ScriptedInput::ToScreen(const ScriptStep &s, Vec2 &out) const {
  switch (s.space) {
  case ScriptStep::Space::Screen:
    out = s.point;
    return true;
  case ScriptStep::Space::Canvas:
    out = CanvasToScreenExpand(s.point, static_cast<float>(Screen::width()),
                               static_cast<float>(Screen::height()));
    return true;
  case ScriptStep::Space::World:
    if (!worldToScreen_) {
      spdlog::error(
          "{}: {}/space: a world step needs a camera conversion; step skipped",
          file_, s.where);
      return false;
    }
    out = worldToScreen_(s.point);
    return true;
  }
  return false;
}

void ScriptedInput::Pump(float unscaledDelta) {
  // The first pump is the script's time zero.
  if (started_)
    elapsed_ += unscaledDelta;
  started_ = true;
  if (releasePending_) {
    Input::Enqueue(InputEvent::Release(releaseAt_));
    releasePending_ = false;
  }
  constexpr double kEps = 1e-6;
  // A tap holds its release for the next frame; later steps wait behind it.
  while (next_ < steps_.size() && !releasePending_ &&
         steps_[next_].at <= elapsed_ + kEps) {
    const ScriptStep &s = steps_[next_++];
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
    case ScriptStep::Action::Wait:
      break;
    }
  }
  if (finished() && !reported_) {
    reported_ = true;
    spdlog::info("{}: input script ended after {:.3f} s", file_, elapsed_);
    if (onFinished_)
      onFinished_();
  }
}

} // namespace tb
