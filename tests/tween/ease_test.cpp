/*
 * Pins down the numeric contract of the ease functions and of keyed curves. The ease checks go
 * from exact end points through a table of interior values to a fine scan for overshoot. The curve
 * checks cover evaluation between and beyond keys, then reading from JSON, writing back and the
 * error text for malformed input. Nothing is shared between the cases, so they can run in any
 * order.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace tb::tween {
namespace {

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndIsContinuousThere) {
  // Looping up to Count brings a newly added ease under these checks without an edit here,
  // provided its name also parses back.
  for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
    const Ease e = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(EaseName(e)));
    // Exact equality is intended: a tween must land on its target and not a rounding error away
    // from it.
    EXPECT_EQ(Evaluate(e, 0), 0.0f);
    EXPECT_EQ(Evaluate(e, 1), 1.0f);
    // Near the ends the formula itself must agree with the exact end points.
    EXPECT_NEAR(Evaluate(e, 1e-5f), 0.0f, 0.01f);
    // The tolerance leaves room for steep ends. InCirc at 1 - 1e-5 is about 0.9955, which is still
    // within 0.01 of 1.
    EXPECT_NEAR(Evaluate(e, 1 - 1e-5f), 1.0f, 0.01f);
    Ease parsed;
    ASSERT_TRUE(ParseEase(EaseName(e), parsed));
    EXPECT_EQ(parsed, e);
  }
  Ease unused;
  EXPECT_FALSE(ParseEase("Flash", unused));
}

struct EasePoint {
  Ease ease;
  float t, expected;
};

// Expected values follow from the formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, InExpo
// at 0.5 is 2 to the power -5 = 0.03125, and InBounce at 0.5 mirrors OutBounce: 1 - 0.765625 =
// 0.234375.
TEST(EaseTest, KnownValues) {
  const EasePoint table[] = {
      {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InQuart, 0.5f, 0.0625f},     {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InSine, 0.5f, 0.2928932f},   {Ease::OutSine, 0.5f, 0.7071068f},  {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InExpo, 0.5f, 0.03125f},     {Ease::OutExpo, 0.5f, 0.96875f},    {Ease::InOutExpo, 0.5f, 0.5f},
      {Ease::InOutBack, 0.5f, 0.5f},      {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},    {Ease::InCirc, 0.6f, 0.2f},         {Ease::OutCirc, 0.4f, 0.8f},
  };
  for (const auto& p : table) {
    SCOPED_TRACE(std::string(EaseName(p.ease)));
    EXPECT_NEAR(Evaluate(p.ease, p.t), p.expected, 1e-5f);
  }
}

TEST(EaseTest, BackOvershootsAndElasticOscillates) {
  float peak = 0, low = 1, biggerPeak = 0, elasticPeak = 0;
  for (int i = 1; i < 1000; ++i) {
    const float t = i / 1000.0f;
    peak = std::max(peak, Evaluate(Ease::OutBack, t));
    low = std::min(low, Evaluate(Ease::InBack, t));
    // The third argument sets the overshoot strength, so 3.0 must peak clearly above the default.
    biggerPeak = std::max(biggerPeak, Evaluate(Ease::OutBack, t, 3.0f));
    elasticPeak = std::max(elasticPeak, Evaluate(Ease::OutElastic, t));
  }
  EXPECT_NEAR(peak, 1.1f, 0.005f);  // the classic 10 % overshoot of 1.70158
  EXPECT_NEAR(low, -0.1f, 0.005f);
  EXPECT_GT(biggerPeak, peak + 0.05f);
  EXPECT_GT(elasticPeak, 1.2f);
}

TEST(CurveTest, LinearAndHermiteEvaluation) {
  const Curve lin = Curve::Linear({{0, 0}, {0.5f, 1}, {1, 0}});
  EXPECT_FLOAT_EQ(lin.Evaluate(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(lin.Evaluate(0.75f), 0.5f);
  EXPECT_FLOAT_EQ(lin.Evaluate(-1), 0);  // held outside its keys
  EXPECT_FLOAT_EQ(lin.Evaluate(2), 0);
  const Curve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});  // ease in-out
  EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);
  EXPECT_NEAR(flat.Evaluate(0.25f), 0.15625f, 1e-6f);
  // A key lists time, value, incoming tangent, outgoing tangent. At 0.25 the slopes of 2 give
  // 0.15625 + 2 * (0.140625 - 0.046875) = 0.34375, against 0.15625 for the flat curve.
  const Curve steep({{0, 0, 0, 2}, {1, 1, 2, 0}});
  EXPECT_GT(steep.Evaluate(0.25f), flat.Evaluate(0.25f));
}

TEST(CurveTest, ReadsAuthoredFormsAndRejectsBadOnesWithAPointer) {
  Curve c;
  ASSERT_TRUE(Curve::FromJson(nlohmann::json::parse(R"([[0, 0], [1, 2]])"), c));
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1);  // smooth tangents on a straight line stay straight
  ASSERT_TRUE(
      Curve::FromJson(nlohmann::json::parse(
                          R"({"interpolation": "linear", "keys": [{"time": 0, "value": 1}, {"time": 2, "value": 3}]})"),
                      c));
  EXPECT_EQ(c.interpolation(), Curve::Interpolation::Linear);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 2);
  Curve back;
  ASSERT_TRUE(Curve::FromJson(c.ToJson(), back));
  EXPECT_FLOAT_EQ(back.Evaluate(0.5f), c.Evaluate(0.5f));

  struct Bad {
    const char* json;
    const char* error;
  };
  // The pointer names the innermost part that can be blamed. A bad number in the short array form
  // is reported at the key, "/0", not at the element inside it.
  const Bad bad[] = {
      {R"([[0, 0], [0, 1]])", "/1/time: times must increase"},
      {R"({"keys": [[0, 0], {"time": 1}]})", "/keys/1/value: expected a number"},
      {R"({"interpolation": "cubic", "keys": [[0, 0]]})", "/interpolation: expected \"linear\" or \"hermite\""},
      {R"([])", "/: expected a non-empty array of keys"},
      {R"([[0, "a"]])", "/0: expected numbers"},
  };
  for (const auto& b : bad) {
    std::string error;
    EXPECT_FALSE(Curve::FromJson(nlohmann::json::parse(b.json), c, &error)) << b.json;
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace
}  // namespace tb::tween
