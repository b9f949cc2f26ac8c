/*
 * Turns progress into an eased value, either with a fixed formula chosen by enum or with an
 * authored keyframe curve. The free Evaluate clamps progress first, so each formula handles only
 * the open range between 0 and 1. Curve::FromJson checks the key order and fills in tangents once,
 * which leaves Curve::Evaluate just to find the two keys around t and blend them. No state is kept
 * between calls.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace tb::tween {

namespace {

constexpr float kPiF = 3.14159265358979323846f;
constexpr float kTwoPi = 2 * kPiF;

// Four parabolas of equal steepness. n is d squared, so the first reaches 1 at t = 1 / d, about
// 0.364. The others are centred on their low points and touch 1 at their edges: in the second, t =
// 1.5 / d gives 0.75, and half a unit of 1 / d to either side adds 0.25. Changing one constant
// alone makes the curve jump at a seam.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Amplitudes below 1 cannot reach the end points; they are raised to 1 as usual.
float ElasticPhase(float amplitude, float period) {
  // Both branches agree at amplitude 1, where the arcsine is a quarter turn: a period of 0.3 gives
  // 0.075. This phase makes the sine -1 / amplitude where the swing is widest, which cancels the
  // amplitude there.
  return amplitude <= 1 ? period / 4 : period / kTwoPi * std::asin(1 / amplitude);
}

// Indexed by enum value, so the order must match Ease exactly; swapped names would make ParseEase
// return the wrong ease without an error.
constexpr std::array<std::string_view, static_cast<size_t>(Ease::Count)> kNames = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
};

}  // namespace

float Evaluate(Ease ease, float t, float param, float period) {
  // The ends are returned directly because some formulas only come near them: InExpo at t = 0
  // would give 2^-10, about 0.001.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Only the Back cases read s; the elastic ones read param themselves because their default is 1.
  const float s = param > 0 ? param : kDefaultOvershoot;
  switch (ease) {
    case Ease::Linear:
    case Ease::Count:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPiF / 2);
    case Ease::OutSine:
      return std::sin(t * kPiF / 2);
    case Ease::InOutSine:
      return -(std::cos(kPiF * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      // The halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875. The higher powers
      // below double the leading factor each time to keep that meeting point.
      return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      const float u = -2 * t + 2;
      return t < 0.5f ? 4 * t * t * t : 1 - u * u * u / 2;
    }
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart: {
      const float u = 1 - t;
      return 1 - u * u * u * u;
    }
    case Ease::InOutQuart: {
      const float u = -2 * t + 2;
      return t < 0.5f ? 8 * t * t * t * t : 1 - u * u * u * u / 2;
    }
    case Ease::InQuint:
      return t * t * t * t * t;
    case Ease::OutQuint: {
      const float u = 1 - t;
      return 1 - u * u * u * u * u;
    }
    case Ease::InOutQuint: {
      const float u = -2 * t + 2;
      return t < 0.5f ? 16 * t * t * t * t * t : 1 - u * u * u * u * u / 2;
    }
    case Ease::InExpo:
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InElastic: {
      const float a = std::max(1.0f, param > 0 ? param : 1.0f), p = period > 0 ? period : 0.3f;
      const float ph = ElasticPhase(a, p);
      // u runs from -1 to 0, so the swing grows toward the end; at u = 0 the sine is -1 / a and
      // the result is 1.
      const float u = t - 1;
      return -(a * std::pow(2.0f, 10 * u) * std::sin((u - ph) * kTwoPi / p));
    }
    case Ease::OutElastic: {
      const float a = std::max(1.0f, param > 0 ? param : 1.0f), p = period > 0 ? period : 0.3f;
      const float ph = ElasticPhase(a, p);
      return a * std::pow(2.0f, -10 * t) * std::sin((t - ph) * kTwoPi / p) + 1;
    }
    case Ease::InOutElastic: {
      const float a = std::max(1.0f, param > 0 ? param : 1.0f), p = period > 0 ? period : 0.45f;
      const float ph = ElasticPhase(a, p);
      // u runs from -1 to 1, and at u = 0 both formulas give 0.5, so the halves join.
      const float u = 2 * t - 1;
      if (u < 0) return -0.5f * a * std::pow(2.0f, 10 * u) * std::sin((u - ph) * kTwoPi / p);
      return 0.5f * a * std::pow(2.0f, -10 * u) * std::sin((u - ph) * kTwoPi / p) + 1;
    }
    case Ease::InBack:
      // Dips below 0 before rising: with the default overshoot, t = 0.5 gives about -0.088.
      return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: {
      const float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      const float c = s * 1.525f;
      return t < 0.5f ? (4 * t * t * ((c + 1) * 2 * t - c)) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;
}

// Exact, case-sensitive match; out is left untouched when nothing matches.
bool ParseEase(std::string_view name, Ease& out) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) {
      out = static_cast<Ease>(i);
      return true;
    }
  return false;
}

std::string_view EaseName(Ease ease) {
  const auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

// ---------------------------------------------------------------------------

Curve::Curve(std::vector<Key> keys, Interpolation mode) : keys_(std::move(keys)), mode_(mode) {}

// Linear mode never reads the zero tangents. Times are not checked here as they are in FromJson,
// and Evaluate's search needs them increasing.
Curve Curve::Linear(std::initializer_list<std::pair<float, float>> points) {
  std::vector<Key> keys;
  for (auto& [t, v] : points) keys.push_back({t, v, 0, 0});
  return Curve(std::move(keys), Interpolation::Linear);
}

float Curve::Evaluate(float t) const {
  // A curve without keys acts as a linear ease.
  if (keys_.empty()) return t;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // Few keys in practice: a binary search is still cheap and keeps long curves fast.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Key& k) { return x < k.time; });
  // t is strictly inside the key range here, so the key found has one before it. When t equals a
  // key's time, that key is a and s is 0.
  const Key& b = *it;
  const Key& a = *(it - 1);
  const float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  const float s = (t - a.time) / dt;
  if (mode_ == Interpolation::Linear) return a.value + (b.value - a.value) * s;
  const float s2 = s * s, s3 = s2 * s;
  // Hermite weights. Tangents are value per unit of time while s runs from 0 to 1, hence the
  // factor dt below. At s = 0.5 the values weigh 0.5 each and the tangents 0.125 and -0.125.
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {

bool Fail(std::string* error, const std::string& where, const std::string& why) {
  if (error) *error = where + ": " + why;
  return false;
}

// A number too large for a float becomes infinite and is refused. out may already be overwritten
// when this returns false.
bool ReadNumber(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return std::isfinite(out);
}

}  // namespace

// A bare array is read as hermite keys; only the object form can choose linear. out is assigned at
// the very end, so a failed read leaves the caller's curve as it was.
bool Curve::FromJson(const nlohmann::json& j, Curve& out, std::string* error) {
  Interpolation mode = Interpolation::Hermite;
  const nlohmann::json* keysJson = &j;
  std::string base;
  if (j.is_object()) {
    if (auto it = j.find("interpolation"); it != j.end()) {
      if (*it == "linear") {
        mode = Interpolation::Linear;
      } else if (*it != "hermite") {
        return Fail(error, "/interpolation", "expected \"linear\" or \"hermite\"");
      }
    }
    auto it = j.find("keys");
    if (it == j.end()) return Fail(error, "/keys", "missing");
    keysJson = &*it;
    // Prefix for error paths: a bad time in the first key is "/keys/0/time" here but "/0/time" for
    // a bare array.
    base = "/keys";
  }
  if (!keysJson->is_array() || keysJson->empty())
    return Fail(error, base.empty() ? "/" : base, "expected a non-empty array of keys");

  std::vector<Key> keys;
  std::vector<bool> hasTangents;
  for (size_t i = 0; i < keysJson->size(); ++i) {
    const auto& k = (*keysJson)[i];
    const std::string where = base + "/" + std::to_string(i);
    Key key;
    bool tangents = false;
    if (k.is_array()) {
      if (k.size() != 2 && k.size() != 4) return Fail(error, where, "expected [time, value] or [time, value, in, out]");
      if (!ReadNumber(k[0], key.time) || !ReadNumber(k[1], key.value)) return Fail(error, where, "expected numbers");
      if (k.size() == 4) {
        if (!ReadNumber(k[2], key.inTangent) || !ReadNumber(k[3], key.outTangent))
          return Fail(error, where, "expected numbers");
        tangents = true;
      }
    } else if (k.is_object()) {
      // Gives 1 when read, 0 when optional and absent, and a negative number on failure.
      auto num = [&](const char* name, float& v, bool required) -> int {
        auto f = k.find(name);
        if (f == k.end()) return required ? -1 : 0;
        return ReadNumber(*f, v) ? 1 : -2;
      };
      if (num("time", key.time, true) != 1) return Fail(error, where + "/time", "expected a number");
      if (num("value", key.value, true) != 1) return Fail(error, where + "/value", "expected a number");
      const int in = num("inTangent", key.inTangent, false), outT = num("outTangent", key.outTangent, false);
      if (in < 0) return Fail(error, where + "/inTangent", "expected a number");
      if (outT < 0) return Fail(error, where + "/outTangent", "expected a number");
      // One given tangent is enough to skip smoothing; the other then stays 0.
      tangents = in > 0 || outT > 0;
    } else {
      return Fail(error, where, "expected a key");
    }
    // Strictly increasing times keep the slope division below and the one in Evaluate away from
    // zero.
    if (!keys.empty() && key.time <= keys.back().time) return Fail(error, where + "/time", "times must increase");
    keys.push_back(key);
    hasTangents.push_back(tangents);
  }
  // Smooth tangents for keys that came without any.
  for (size_t i = 0; i < keys.size(); ++i) {
    // An inner key takes the slope between its neighbours, an end key the slope to its only one.
    // For (0,0), (1,2), (2,2) the slopes are 2, 1 and 0. A single key is skipped, as it would
    // divide 0 by 0.
    if (hasTangents[i] || keys.size() < 2) continue;
    const Key& a = keys[i == 0 ? 0 : i - 1];
    const Key& b = keys[i + 1 < keys.size() ? i + 1 : i];
    const float slope = (b.value - a.value) / (b.time - a.time);
    keys[i].inTangent = keys[i].outTangent = slope;
  }
  out = Curve(std::move(keys), mode);
  return true;
}

nlohmann::json Curve::ToJson() const {
  nlohmann::json keys = nlohmann::json::array();
  // Tangents are written even when they were computed, so reading the result back keeps them
  // instead of smoothing again.
  for (auto& k : keys_)
    keys.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
  return {{"interpolation", mode_ == Interpolation::Linear ? "linear" : "hermite"}, {"keys", keys}};
}

}  // namespace tb::tween
