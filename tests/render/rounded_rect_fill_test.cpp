#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

namespace tb {
namespace {

// A rounded rectangle whose radius is half its size (dots, pills) must fill as
// evenly as a circle: translucent fills show any doubled or missing sliver.
TEST(RoundedRectFill, HalfSizeRadiusFillsEvenlyWhenTranslucent) {
  auto renderer = Renderer::CreateHeadless(100, 100);
  ASSERT_NE(renderer, nullptr);
  renderer->SetClearColor(Color::White());
  struct Case {
    Vec2 size;
    float radius;
  };
  for (const Case& c : {Case{{60, 60}, 30}, Case{{80, 40}, 20}, Case{{40, 80}, 20}}) {
    DrawList list;
    list.SetView(PixelView(100));
    const Vec2 mid{50, 50};
    list.AddRoundedRect(mid - c.size * 0.5f, mid + c.size * 0.5f, c.radius, Color(0, 0, 0, 0.5f));
    renderer->Clear();
    renderer->Submit(list);
    int uneven = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        // Pixels well inside the shape (3 px from its edge or more).
        const float px = std::fabs(x + 0.5f - mid.x), py = std::fabs(y + 0.5f - mid.y);
        const float hx = c.size.x * 0.5f - c.radius, hy = c.size.y * 0.5f - c.radius;
        const float dx = std::max(0.0f, px - hx), dy = std::max(0.0f, py - hy);
        if (std::hypot(dx, dy) > c.radius - 3) continue;
        const Color p = renderer->ReadPixel(x, y);
        if (std::fabs(p.r - 0.5f) > 3.0f / 255) ++uneven;
      }
    EXPECT_EQ(uneven, 0) << c.size.x << "x" << c.size.y;
  }
}

}  // namespace
}  // namespace tb
