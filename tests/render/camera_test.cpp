/*
 * Checks that the camera's conversions between world units and pixels agree with each other and
 * with values worked out by hand. Each case sets position, size and viewport, then maps one point
 * both ways, in the y-down and the y-up screen conventions, and through the view matrix. A
 * separate test changes the viewport on a live camera and expects the derived sizes to follow.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera2D.h"

namespace tb {
namespace {

// The size is half the visible height in world units. For the moved camera, (4, -1) lies one unit
// right of and above (3, -2), so at 96 pixels per unit it lands at 270 + 96 = 366 and 480 - 96 =
// 384.
struct CameraCase {
  const char* name;
  Vec2 position;
  float orthographicSize;
  Viewport viewport;
  Vec2 world;
  Vec2 screen;  // SDL pixels, y down
};

class CameraConversion : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraConversion, MapsBothWaysInBothConventions) {
  const CameraCase& c = GetParam();
  Camera2D cam;
  cam.position = c.position;
  cam.orthographicSize = c.orthographicSize;
  cam.SetViewport(c.viewport);
  const Vec2 s = cam.WorldToScreen(c.world);
  EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.name;
  EXPECT_NEAR(s.y, c.screen.y, 1e-3) << c.name;
  // The expected pixel goes in, not the computed one, so errors in the two directions cannot
  // cancel out.
  const Vec2 w = cam.ScreenToWorld(c.screen);
  EXPECT_NEAR(w.x, c.world.x, 1e-4) << c.name;
  EXPECT_NEAR(w.y, c.world.y, 1e-4) << c.name;

  // Bottom-left convention: y flipped against the target height, z carried through.
  const Vec3 sp = cam.WorldToScreenPoint({c.world.x, c.world.y, 2.5f});
  EXPECT_NEAR(sp.x, c.screen.x, 1e-3) << c.name;
  EXPECT_NEAR(sp.y, cam.targetHeight() - c.screen.y, 1e-3) << c.name;
  EXPECT_FLOAT_EQ(sp.z, 2.5f);
  const Vec3 back = cam.ScreenPointToWorld(sp);
  EXPECT_NEAR(back.x, c.world.x, 1e-4) << c.name;
  EXPECT_NEAR(back.y, c.world.y, 1e-4) << c.name;

  // The view matrix agrees with WorldToScreen.
  const Vec3 m = cam.ViewMatrix().MultiplyPoint({c.world.x, c.world.y, 0});
  EXPECT_NEAR(m.x, c.screen.x, 1e-3) << c.name;
  EXPECT_NEAR(m.y, c.screen.y, 1e-3) << c.name;
}

// Portrait 540x960 with size 5: 96 px per unit, half width 2.8125 units.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraConversion,
    ::testing::Values(CameraCase{"centre", {0, 0}, 5, {0, 0, 540, 960}, {0, 0}, {270, 480}},
                      CameraCase{"top edge", {0, 0}, 5, {0, 0, 540, 960}, {0, 5}, {270, 0}},
                      CameraCase{"right edge", {0, 0}, 5, {0, 0, 540, 960}, {2.8125f, 0}, {540, 480}},
                      CameraCase{"moved camera", {3, -2}, 5, {0, 0, 540, 960}, {4, -1}, {366, 384}},
                      CameraCase{"zoomed in", {0, 0}, 2.5f, {0, 0, 540, 960}, {1, 1}, {462, 288}},
                      CameraCase{"landscape", {0, 0}, 4, {0, 0, 800, 400}, {-10, -4}, {-100, 400}},
                      CameraCase{"offset viewport", {0, 0}, 5, {100, 50, 200, 400}, {0, 5}, {200, 50}}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may not contain spaces, so "top edge" becomes "top_edge".
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(Camera2D, AspectAndVisibleRectFollowTheViewport) {
  Camera2D cam;
  cam.SetViewport(540, 960);
  cam.orthographicSize = 8;
  EXPECT_FLOAT_EQ(cam.aspect(), 0.5625f);
  EXPECT_FLOAT_EQ(cam.halfWidth(), 4.5f);
  // The height of 960 pixels shows 16 units, twice the size of 8, which gives 60.
  EXPECT_FLOAT_EQ(cam.pixelsPerUnit(), 60.0f);
  EXPECT_EQ(cam.worldMax(), Vec2(4.5f, 8));
  cam.SetViewport(960, 540);
  // The vertical extent stays at 8 when the viewport turns, and the half width grows from 4.5 to
  // about 14.2.
  EXPECT_NEAR(cam.halfWidth(), 8 * 960.0f / 540.0f, 1e-4);
}

}  // namespace
}  // namespace tb
