/*
 * Checks the matrix helpers and the clock's text format by round trips and hand-worked values. The
 * matrix tests compare within small tolerances, while the clock tests expect exact results and a
 * strict parser.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"

namespace tb {
namespace {

TEST(Math, TrsInverseRoundTrips) {
  // Each axis has a different scale and the rotation mixes all three, so a wrong order or a missed
  // axis in the inverse would show.
  const Mat4 m = Mat4::TRS({1, 2, 3}, {10, 180, 30}, {2, 3, 1});
  const Vec3 p{0.5f, -1.5f, 2};
  const Vec3 back = m.Inverse().MultiplyPoint(m.MultiplyPoint(p));
  EXPECT_NEAR(back.x, p.x, 1e-4);
  EXPECT_NEAR(back.y, p.y, 1e-4);
  EXPECT_NEAR(back.z, p.z, 1e-4);
}

TEST(Math, YawOf180MirrorsX) {
  const Vec3 p = Mat4::TRS({}, {0, 180, 0}, Vec3::One()).MultiplyPoint({1, 2, 0});
  EXPECT_NEAR(p.x, -1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
}

TEST(Math, EulerFromMatrixRecoversAngles) {
  // Three different angles, so a swapped axis can't pass unnoticed.
  const Vec3 e{20, 45, 70};
  const Vec3 r = EulerFromMatrix(Mat4::RotationEuler(e));
  EXPECT_NEAR(r.x, e.x, 1e-3);
  EXPECT_NEAR(r.y, e.y, 1e-3);
  EXPECT_NEAR(r.z, e.z, 1e-3);
}

TEST(Clock, ParseFormatAndRejects) {
  const auto s = Clock::Parse("2022-12-20 00:00:00");
  ASSERT_TRUE(s);
  // Midnight is a whole number of 86400-second days after 1970-01-01, here 19346.
  EXPECT_EQ(*s / 86400, 19346);
  EXPECT_EQ(Clock::Format(*s), "2022-12-20 00:00:00");
  EXPECT_EQ(Clock::Format(*s - 1), "2022-12-19 23:59:59");
  // Covers impossible dates, missing padding, stray spaces or signs, trailing text and years
  // before 1970.
  for (const char* bad : {"2023-02-30 00:00:00", "2023-13-01 00:00:00", "yesterday", "2023-01-01 10:00:00x", "",
                          "2026-1-1 1:1:1", " 2026-01-01 00:00:00", "2026-01-01  00:00:00", "0000-01-01 00:00:00",
                          "-001-01-01 00:00:00", "1969-12-31 23:59:59", "2026-01-01T00:00:00", "+026-01-01 00:00:00",
                          "2026-01-01 24:00:00", "2026-01-01 00:00:0 "})
    EXPECT_FALSE(Clock::Parse(bad)) << "'" << bad << "'";
  // The range ends and a leap day. A failed parse becomes -1, which can't format to any of these
  // strings.
  for (const char* good : {"1970-01-01 00:00:00", "9999-12-31 23:59:59", "2024-02-29 12:30:45"})
    EXPECT_EQ(Clock::Format(Clock::Parse(good).value_or(-1)), good);
}

}  // namespace
}  // namespace tb
