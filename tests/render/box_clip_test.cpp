#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/BoxClip.h"

namespace tb {
namespace {

float Edge(const Vertex& a, const Vertex& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Barycentric weights of (x, y) in triangle t (three vertices); false outside (or on an edge,
// when strict).
bool Weights(const Vertex* t, float x, float y, float w[3], bool strict = false) {
  const float area = Edge(t[0], t[1], t[2].x, t[2].y);
  if (area == 0) return false;
  w[0] = Edge(t[1], t[2], x, y) / area, w[1] = Edge(t[2], t[0], x, y) / area, w[2] = Edge(t[0], t[1], x, y) / area;
  if (strict) return w[0] > 1e-6f && w[1] > 1e-6f && w[2] > 1e-6f;
  return w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
}

float Alpha(const Vertex* t, const float w[3]) { return w[0] * t[0].a + w[1] * t[1].a + w[2] * t[2].a; }
float U(const Vertex* t, const float w[3]) { return w[0] * t[0].u + w[1] * t[1].u + w[2] * t[2].u; }

// Sampled at pixel centres (and between them), the pieces cover exactly the points of the box
// the triangle covers, each once, with the triangle's own alpha and uv there.
TEST(ClipTriangleToBox, PiecesCoverWhatTheTriangleCoversInsideTheBoxOnceWithItsAttributes) {
  struct Case {
    const char* what;
    Vertex t[3];
    size_t expectVertices;  // 0: any
  };
  auto v = [](float x, float y, uint8_t a, float u) { return Vertex{x, y, 200, 100, 50, a, u, 0.5f}; };
  const Case cases[] = {
      {"inside", {v(12, 12, 255, 0), v(20, 13, 0, 1), v(14, 25, 128, 0.5f)}, 3},
      {"outside", {v(0, 0, 255, 0), v(8, 1, 0, 1), v(2, 9, 128, 0.5f)}, 0},
      {"across the left edge", {v(4, 12, 255, 0), v(20, 13, 0, 1), v(14, 25, 128, 0.5f)}, 0},
      {"over a corner", {v(3, 3, 255, 0), v(18, 11, 0, 1), v(12, 19, 40, 0.25f)}, 0},
      {"holding the whole box", {v(-20, -20, 255, 0), v(90, 0, 0, 1), v(0, 90, 128, 0.5f)}, 0},
      {"a thin fringe across the box", {v(2, 20.2f, 255, 0), v(40, 20.2f, 255, 1), v(2, 21.1f, 0, 0)}, 0},
  };
  const float x0 = 10, y0 = 10, x1 = 30, y1 = 30;
  for (const Case& c : cases) {
    std::vector<Vertex> out;
    ClipTriangleToBox(c.t[0], c.t[1], c.t[2], x0, y0, x1, y1, out);
    ASSERT_EQ(out.size() % 3, 0u) << c.what;
    if (c.expectVertices) {
      EXPECT_EQ(out.size(), c.expectVertices) << c.what;
    }
    if (std::string_view(c.what) == "outside") {
      EXPECT_TRUE(out.empty());
    }
    int mismatches = 0;
    for (float y = 0.25f; y < 40; y += 0.5f)
      for (float x = 0.25f; x < 40; x += 0.5f) {
        float w[3];
        const bool inBox = x > x0 && x < x1 && y > y0 && y < y1;
        const bool want = inBox && Weights(c.t, x, y, w);
        int hits = 0, strictHits = 0;
        for (size_t k = 0; k < out.size(); k += 3) {
          float pw[3];
          if (!Weights(&out[k], x, y, pw)) continue;
          ++hits;
          strictHits += Weights(&out[k], x, y, pw, true);
          EXPECT_NEAR(Alpha(&out[k], pw), Alpha(c.t, w), 0.75f) << c.what << " at " << x << "," << y;
          EXPECT_NEAR(U(&out[k], pw), U(c.t, w), 1e-4f) << c.what << " at " << x << "," << y;
          EXPECT_EQ(out[k].r, 200);
        }
        // A point on a shared inner edge of the fan touches both pieces, but is inside neither.
        if (want ? hits == 0 : hits != 0) ++mismatches;
        EXPECT_LE(strictHits, 1) << c.what << " at " << x << "," << y;
      }
    EXPECT_EQ(mismatches, 0) << c.what;
    for (const Vertex& p : out) {
      EXPECT_GE(p.x, x0) << c.what;
      EXPECT_LE(p.x, x1) << c.what;
      EXPECT_GE(p.y, y0) << c.what;
      EXPECT_LE(p.y, y1) << c.what;
    }
  }
}

}  // namespace
}  // namespace tb
