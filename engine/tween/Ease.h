// Easing functions and authored easing curves for tweens.
//
// Every built-in ease maps 0 to exactly 0 and 1 to exactly 1, so a tween always
// lands on its end value. Back eases overshoot (default 1.70158), elastic eases
// take an amplitude (default 1) and a period (default 0.3, 0.45 for in-out).
// A `Curve` is a keyframe curve of (time, value) pairs, linear or hermite, as
// authored in content; it is evaluated as is (it may end anywhere).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb::tween {

enum class Ease : uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Count,
};
/// The name the game's authored data and call sites use for an ease.
using EaseKind = Ease;

constexpr float kDefaultOvershoot = 1.70158f;

/// Eased value of t in [0, 1] (clamped). `param` is the back overshoot or the
/// elastic amplitude, `period` the elastic period; 0 means the default.
float Evaluate(Ease ease, float t, float param = 0, float period = 0);

/// "OutBack" and the like; false when the name is unknown.
bool ParseEase(std::string_view name, Ease& out);
std::string_view EaseName(Ease ease);

/// A keyframe curve. Hermite keys use their tangents; keys read without
/// tangents get smooth ones from their neighbours.
class Curve {
 public:
  enum class Interpolation : uint8_t { Linear, Hermite };
  struct Key {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
  };

  Curve() = default;
  explicit Curve(std::vector<Key> keys, Interpolation mode = Interpolation::Hermite);
  /// Linear curve through (time, value) points, times increasing.
  static Curve Linear(std::initializer_list<std::pair<float, float>> points);

  float Evaluate(float t) const;
  const std::vector<Key>& keys() const { return keys_; }
  Interpolation interpolation() const { return mode_; }
  bool empty() const { return keys_.empty(); }

  /// Reads `[[t, v], ...]`, `[[t, v, in, out], ...]`, `[{"time", "value", "inTangent", "outTangent"}, ...]`
  /// or `{"interpolation": "linear"|"hermite", "keys": [...]}`. On failure `error`
  /// gets "/json/pointer: reason" and false is returned.
  static bool FromJson(const nlohmann::json& j, Curve& out, std::string* error = nullptr);
  nlohmann::json ToJson() const;

 private:
  std::vector<Key> keys_;
  Interpolation mode_ = Interpolation::Hermite;
};

}  // namespace tb::tween
