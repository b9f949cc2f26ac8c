/*
 * Checks the shapes of partly filled images, first as plain geometry and then as drawn. The
 * horizontal fill is a cut-down rect and the radial fill a polygon swept around the centre,
 * measured by its area. The last test sets the same fills on an Image and reads the result back
 * from a draw recorder.
 */
#include <gtest/gtest.h>

#include "engine/ui/Fill.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDraw.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

const Rect kSquare{{-1, -1}, {1, 1}};

TEST(FillTest, HorizontalFillGrowsFromItsOrigin) {
  // A quarter of 200 is 50 units, taken from the left by default and from the right (150 to 200)
  // with the flag set.
  const Rect bar{{0, 0}, {200, 20}};
  EXPECT_EQ(HorizontalFillRect(bar, 0.25f), (Rect{{0, 0}, {50, 20}}));
  EXPECT_EQ(HorizontalFillRect(bar, 0.25f, true), (Rect{{150, 0}, {200, 20}}));
  EXPECT_EQ(HorizontalFillRect(bar, 1.5f), bar); // clamped
  EXPECT_EQ(HorizontalFillRect(bar, -1).width(), 0);
}

TEST(FillTest, RadialFillCoversTheSweptPartOfTheRect) {
  struct Case {
    float amount;
    float area; // of the 2 x 2 square
  };
  // Quarters land on edge midpoints, so their areas are exact.
  for (const Case c :
       {Case{0.25f, 1}, Case{0.5f, 2}, Case{0.75f, 3}, Case{1, 4}}) {
    // Every origin and both directions must cover the same area; only the place of the sweep
    // differs.
    for (int origin = 0; origin < 4; ++origin) {
      for (bool cw : {true, false}) {
        const auto s = RadialFill360(kSquare, c.amount, origin, cw);
        EXPECT_NEAR(PolygonArea(s.polygon), c.area, 1e-4)
            << c.amount << " " << origin << " " << cw;
      }
    }
  }
  // A zero fill gives no points at all, not a flat sliver.
  EXPECT_TRUE(RadialFill360(kSquare, 0, 2, true).polygon.empty());

  // From the top, clockwise, a quarter is the top-right quadrant;
  // counter-clockwise the top-left.
  for (Vec2 p : RadialFill360(kSquare, 0.25f, kRadialOriginTop, true).polygon)
    EXPECT_GE(p.x, -1e-5);
  for (Vec2 p : RadialFill360(kSquare, 0.25f, kRadialOriginTop, false).polygon)
    EXPECT_LE(p.x, 1e-5);

  // One eighth reaches the corner whatever the aspect.
  const Rect wide{{0, 0}, {400, 100}};
  // The three points are the centre (200, 50), the top midpoint (200, 100) and the corner (400,
  // 100).
  const auto s = RadialFill360(wide, 0.125f, kRadialOriginTop, true);
  ASSERT_EQ(s.polygon.size(), 3u);
  bool hasCorner = false;
  for (Vec2 p : s.polygon)
    hasCorner = hasCorner ||
                (std::fabs(p.x - 400) < 1e-3 && std::fabs(p.y - 100) < 1e-3);
  EXPECT_TRUE(hasCorner);
  // Clockwise sweeps are negative and start from 90 degrees, straight up. The angle is the nominal
  // 360 / 8, although the corner of this wide rect really lies about 76 degrees from the top.
  EXPECT_FLOAT_EQ(s.sweepDeg, -45);
  EXPECT_FLOAT_EQ(s.startDeg, 90);
}

using FillDrawTest = UiFixture;

TEST_F(FillDrawTest, ImagesDrawTheirFillsAndOutline) {
  Canvas *canvas = CreateCanvas("c", 0);
  Node *n = CreateUiNode("timer", canvas->node());
  GetRect(n)->sizeDelta = {200, 200};
  auto *img = n->AddComponent<Image>();
  img->fillMethod = FillMethod::Radial360;
  img->fillAmount = 0.5f;
  img->fillOrigin = kRadialOriginTop;
  img->outlineColor = Color::Black();
  img->outlineWidth = 4;

  UiDrawRecorder rec;
  DrawUi(rec);
  // The fill comes first and the outline is stroked over it.
  ASSERT_EQ(rec.items.size(), 2u);
  EXPECT_EQ(rec.items[0].kind, UiDrawRecorder::Kind::Radial);
  float area = 0;
  {
    std::vector<Vec2> poly = rec.items[0].polygon;
    area = PolygonArea(poly);
  }
  EXPECT_NEAR(area, 200 * 200 / 2.0f, 1e-2);
  EXPECT_EQ(rec.items[1].kind, UiDrawRecorder::Kind::Stroke);

  img->fillMethod = FillMethod::Horizontal;
  img->fillAmount = 0.3f;
  rec.Clear();
  DrawUi(rec);
  // 0.3 of 200 is 60 units, starting at the left edge of the centred rect, x = -100.
  EXPECT_NEAR(rec.items[0].bounds.width(), 60, 1e-3);
  EXPECT_NEAR(rec.items[0].bounds.min.x, -100, 1e-3);
}

} // namespace
} // namespace tb
