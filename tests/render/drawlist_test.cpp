#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/render/Image.h"

namespace tb {
namespace {

TEST(DrawList, SortsByLayerOrderThenFartherDepthFirstAndStaysStable) {
  DrawList dl;
  struct Add {
    SortKey key;
    int tag;
  };
  const Add adds[] = {{{1, 0, 0}, 0}, {{0, 5, 0}, 1},  {{0, 5, 3}, 2}, {{0, -1, 0}, 3},
                      {{0, 5, 0}, 4}, {{-2, 9, 0}, 5}, {{0, 5, 3}, 6}};
  // Each add gets its own colour so the command can be traced back to it.
  for (const Add& a : adds) {
    dl.SetSortKey(a.key);
    dl.AddRect({0, 0}, {1, 1}, Color(a.tag / 10.0f, 0, 0, 1));
    dl.SetSortKey({99, 99, 0});  // forces a new command for the next add
    dl.AddRect({0, 0}, {0.5f, 0.5f}, Color::White());
  }
  std::vector<int> order;
  for (const DrawCommand& c : dl.SortedCommands()) {
    if (c.key.layer == 99) continue;
    order.push_back(static_cast<int>(std::lround(dl.vertices()[dl.indices()[c.firstIndex]].r / 25.5f)));
  }
  EXPECT_EQ(order, (std::vector<int>{5, 3, 2, 6, 1, 4, 0}));
}

TEST(DrawList, SameKeyAndTextureShareOneCommand) {
  DrawList dl;
  Image img(4, 4);
  dl.AddCircle({0, 0}, 10, Color::White());
  dl.AddRect({0, 0}, {5, 5}, Color::White());
  EXPECT_EQ(dl.commands().size(), 1u);
  dl.AddImage(&img, {0, 0}, {4, 4});
  EXPECT_EQ(dl.commands().size(), 2u);
  EXPECT_EQ(dl.commands().back().texture, &img);
  dl.SetSortKey({0, 1, 0});
  dl.AddRect({0, 0}, {5, 5}, Color::White());
  EXPECT_EQ(dl.commands().size(), 3u);
}

TEST(DrawList, TransformViewAndTintApplyToVertices) {
  DrawList dl;
  dl.SetView(Mat4::TRS({100, 50, 0}, {}, {2, 2, 1}));
  dl.PushTransform(Mat4::TRS({10, 0, 0}, {}, Vec3::One()));
  dl.PushTint(Color(1, 1, 1, 0.5f));
  EXPECT_FLOAT_EQ(dl.PixelScale(), 2.0f);
  const Vec2 p = dl.ToPixels({1, 1});
  EXPECT_FLOAT_EQ(p.x, 122);
  EXPECT_FLOAT_EQ(p.y, 52);
  const Vec2 pos[3] = {{0, 0}, {1, 0}, {0, 1}};
  const Color col[1] = {Color::White()};
  const int idx[3] = {0, 1, 2};
  dl.AddTriangles(pos, col, idx);
  ASSERT_EQ(dl.vertices().size(), 3u);
  EXPECT_FLOAT_EQ(dl.vertices()[1].x, 122);
  EXPECT_EQ(dl.vertices()[0].a, 128);
  dl.PopTint();
  dl.PopTransform();
  EXPECT_FLOAT_EQ(dl.ToPixels({0, 0}).x, 100);
}

TEST(DrawList, FilledShapesHaveOpaqueCoreAndClearFringe) {
  DrawList dl;
  dl.AddCircle({0, 0}, 20, Color::Hex(0xFF0000));
  size_t opaque = 0, clear = 0;
  for (const Vertex& v : dl.vertices()) {
    const float r = std::hypot(v.x, v.y);
    if (v.a == 255) {
      ++opaque;
      EXPECT_NEAR(r, 19.5f, 0.1f);
    } else {
      ++clear;
      EXPECT_EQ(v.a, 0);
      EXPECT_NEAR(r, 20.5f, 0.1f);
    }
  }
  EXPECT_EQ(opaque, clear);
  EXPECT_GE(opaque, 16u);
}

TEST(DrawList, FillsWithoutFringeAreOpaqueToTheirTrueEdge) {
  DrawList dl;
  dl.SetFringe(false);
  dl.AddCircle({0, 0}, 20, Color::Hex(0xFF0000));
  const size_t n = dl.vertices().size();
  ASSERT_GE(n, 16u);
  for (const Vertex& v : dl.vertices()) {
    EXPECT_EQ(v.a, 255);
    EXPECT_NEAR(std::hypot(v.x, v.y), 20.0f, 0.01f);
  }
  EXPECT_EQ(dl.triangleCount(), n - 2) << "the fan alone";
  dl.Clear();
  EXPECT_TRUE(dl.fringe()) << "a new frame starts anti-aliased";
  dl.AddCircle({0, 0}, 20, Color::Hex(0xFF0000));
  EXPECT_EQ(dl.triangleCount(), 3 * n - 2);
}

TEST(Triangulate, CoversAConcavePolygonWithNMinusTwoTriangles) {
  // An L shape (area 3) and a star (concave at every other vertex).
  const std::vector<Vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  std::vector<int> tris;
  Triangulate(l, tris);
  ASSERT_EQ(tris.size(), 3u * 4);
  float area = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const Vec2 a = l[tris[i]], b = l[tris[i + 1]], c = l[tris[i + 2]];
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GT(cross, 0) << "every triangle keeps the polygon's winding";
    area += cross * 0.5f;
  }
  EXPECT_NEAR(area, 3.0f, 1e-5);

  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = (90 + 36 * i) * kDeg2Rad, r = i % 2 ? 0.4f : 1.0f;
    star.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  tris.clear();
  Triangulate(star, tris);
  EXPECT_EQ(tris.size(), 3u * 8);
}

TEST(LinearGradient, ClampsAtBothEnds) {
  const LinearGradient g = LinearGradient::Vertical({0, 0}, {1, 2}, Color::Black(), Color::White());
  EXPECT_EQ(g.At({0, -5}), Color::Black());
  EXPECT_EQ(g.At({0, 9}), Color::White());
  EXPECT_NEAR(g.At({0.3f, 1}).r, 0.5f, 1e-5);
}

}  // namespace
}  // namespace tb
