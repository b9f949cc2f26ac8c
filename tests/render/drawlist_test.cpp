#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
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

// The renderer hashes and bounds a command by the vertex range SortedCommands gives it: every
// index of a command must fall inside it, whatever mix of primitives, keys, textures, text,
// stamps and replays built the list.
TEST(DrawList, EveryCommandsIndicesStayInsideItsVertexRange) {
  Font* font = Font::Get(FontFace::Black);
  ASSERT_NE(font, nullptr);
  Image img(4, 4);
  DrawList dl, source;
  RetainedGeometry kept;
  const DrawList::Mark m = source.MarkHere();
  source.AddRoundedRect({0, 0}, {3, 2}, 0.5f, Color::Hex(0x3366FF));
  ASSERT_TRUE(source.CaptureSince(m, kept));
  TextStyle style;
  style.outlineWidth = 0.1f;
  for (int round = 0; round < 3; ++round) {
    dl.SetSortKey({round % 2, 0, 0});
    dl.AddCircle({0, 0}, 2, Color::White());
    dl.AddImage(&img, {0, 0}, {4, 4});
    dl.AddText(*font, "12", {1, 1}, style);
    dl.SetSortKey({1 - round % 2, 0, 0});
    dl.Replay(kept);
    dl.SetDiscStamps(true);
    dl.AddCapsule({0, 0}, {0, 1}, 0.2f, Color::Hex(0xFF0000));
    dl.SetDiscStamps(false);
    dl.AddPolyline(std::vector<Vec2>{{0, 0}, {1, 2}, {3, 1}}, Color::White(), 0.2f);
    dl.AddPolygon(std::vector<Vec2>{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}, Color::White());
  }
  const std::vector<DrawCommand> cmds = dl.SortedCommands();
  ASSERT_GT(cmds.size(), 6u);
  size_t vertices = 0;
  for (const DrawCommand& c : cmds) {
    vertices += c.vertexCount;
    for (uint32_t k = 0; k < c.indexCount; ++k) {
      const int i = dl.indices()[c.firstIndex + k];
      ASSERT_GE(i, static_cast<int>(c.firstVertex));
      ASSERT_LT(i, static_cast<int>(c.firstVertex + c.vertexCount));
    }
  }
  EXPECT_EQ(vertices, dl.vertices().size());
}

// Small fringed round shapes become a few textured triangles; anything else stays tessellated.
TEST(DrawList, DiscStampsTakeSmallFringedRoundShapesOnly) {
  enum class Kind { Circle, Capsule, LongCapsule, RoundedRect };
  struct Case {
    const char* what;
    bool stamps, fringe;
    Kind kind;
    float radiusPx;
    size_t triangles;  // 0: tessellated, untextured
  };
  const Case cases[] = {
      {"circle", true, true, Kind::Circle, 3, 2},
      {"capsule", true, true, Kind::Capsule, 3, 4},
      {"rounded rectangle", true, true, Kind::RoundedRect, 3, 12},
      {"largest stamped", true, true, Kind::Capsule, 16, 4},
      {"longer than the strip: three quads", true, true, Kind::LongCapsule, 3, 6},
      {"too big", true, true, Kind::Circle, 17, 0},
      {"corners under half a pixel", true, true, Kind::RoundedRect, 0.4f, 0},
      {"fringe off", true, false, Kind::Capsule, 3, 0},
      {"stamps off", false, true, Kind::Capsule, 3, 0},
  };
  for (const Case& c : cases) {
    DrawList dl;
    dl.SetView(Mat4::TRS({100, 100, 0}, {}, {10, 10, 1}));
    dl.SetDiscStamps(c.stamps);
    dl.SetFringe(c.fringe);
    const float r = c.radiusPx / 10;
    if (c.kind == Kind::Capsule)
      dl.AddCapsule({0, 0}, {2, 1}, r, Color::White());
    else if (c.kind == Kind::LongCapsule)
      dl.AddCapsule({0, 0}, {5, 0}, r, Color::White());
    else if (c.kind == Kind::RoundedRect)
      dl.AddRoundedRect({0, 0}, {3, 2}, r, Color::White());
    else
      dl.AddCircle({0, 0}, r, Color::White());
    ASSERT_EQ(dl.commands().size(), 1u) << c.what;
    if (c.triangles) {
      EXPECT_NE(dl.commands()[0].texture, nullptr) << c.what;
      EXPECT_EQ(dl.triangleCount(), c.triangles) << c.what;
    } else {
      EXPECT_EQ(dl.commands()[0].texture, nullptr) << c.what;
      EXPECT_GT(dl.triangleCount(), 6u) << c.what;
    }
  }
  DrawList dl;
  dl.SetDiscStamps(true);
  dl.Clear();
  EXPECT_FALSE(dl.discStamps());
}

// What a stamp shows at a pixel: its triangles' texture coordinates there, read bilinearly
// from the atlas as a GPU would. -1: no stamp triangle covers it.
float StampCoverage(const DrawList& dl, Vec2 px) {
  const Image& atlas = *dl.commands()[0].texture;
  const auto& v = dl.vertices();
  const auto& ix = dl.indices();
  for (size_t k = 0; k + 2 < ix.size(); k += 3) {
    const Vertex &a = v[ix[k]], &b = v[ix[k + 1]], &c = v[ix[k + 2]];
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(det) < 1e-9f) continue;
    const float wb = ((px.x - a.x) * (c.y - a.y) - (c.x - a.x) * (px.y - a.y)) / det;
    const float wc = ((b.x - a.x) * (px.y - a.y) - (px.x - a.x) * (b.y - a.y)) / det;
    if (wb < -1e-4f || wc < -1e-4f || wb + wc > 1 + 1e-4f) continue;
    const float u = a.u + wb * (b.u - a.u) + wc * (c.u - a.u), t = a.v + wb * (b.v - a.v) + wc * (c.v - a.v);
    const float x = u * atlas.width() - 0.5f, y = t * atlas.height() - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    auto at = [&](int tx, int ty) {
      tx = std::clamp(tx, 0, atlas.width() - 1), ty = std::clamp(ty, 0, atlas.height() - 1);
      return atlas.data()[ty * atlas.width() + tx] / 255.0f;
    };
    const float fx = x - x0, fy = y - y0;
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
  }
  return -1;
}

// A stamp covers what the shape does, with the fringe's 1-px ramp across its rim, under any
// turn and scale of the transform and at any radius the atlas holds.
TEST(DrawList, DiscStampsCoverTheirShapeWithAOnePixelRamp) {
  struct Shape {
    Vec2 a, b;   // pixels; a == b: a disc, or with `box` the centre of a rounded rectangle
    float r;     // pixels (a rectangle's corners)
    float turn;  // degrees, of the transform it is drawn under
    float scale;
    Vec2 box;  // half size in pixels, before the turn
  };
  const Shape shapes[] = {
      {{50, 50}, {50, 50}, 12, 0, 1, {}},
      {{20, 20}, {20, 20}, 0.8f, 0, 1, {}},
      {{30, 70}, {80, 90}, 3.1f, 0, 1, {}},
      {{10, 40}, {60, 20}, 2.3f, 35, 1.3f, {}},
      {{70, 10}, {70, 60}, 5.6f, -20, 0.7f, {}},
      {{5, 5}, {90, 5}, 16, 0, 1, {}},
      {{50, 50}, {50, 50}, 2.2f, 0, 1, {30, 9}},
      {{50, 50}, {50, 50}, 0.6f, 25, 1.4f, {12, 20}},
      // Short enough for the strips: capsules turned and not, a rectangle.
      {{20, 80}, {45, 95}, 3.3f, 15, 1.1f, {}},
      {{60, 60}, {80, 60}, 9.5f, 0, 1, {}},
      {{50, 50}, {50, 50}, 4.2f, -10, 0.9f, {14, 8}},
  };
  for (const Shape& s : shapes) {
    DrawList dl;
    dl.SetView(Mat4::TRS({0, 0, 0}, {}, {1, -1, 1}));  // y down, like the screen
    dl.SetDiscStamps(true);
    const Vec2 mid = (s.a + s.b) * 0.5f;
    dl.PushTransform(Mat4::TRS({mid.x, -mid.y, 0}, {0, 0, s.turn}, {s.scale, s.scale, 1}));
    // The shape given in the turned, scaled units, so it lands on the pixels named above.
    const float k = -s.turn * kDeg2Rad;
    auto local = [&](Vec2 p) {
      const Vec2 d{p.x - mid.x, mid.y - p.y};
      return Vec2{d.x * std::cos(k) - d.y * std::sin(k), d.x * std::sin(k) + d.y * std::cos(k)} * (1 / s.scale);
    };
    const bool box = s.box.x > 0;
    if (box)
      dl.AddRoundedRect(local(s.a) - s.box * (1 / s.scale), local(s.a) + s.box * (1 / s.scale), s.r / s.scale,
                        Color::White());
    else if (s.a.x == s.b.x && s.a.y == s.b.y)
      dl.AddCircle(local(s.a), s.r / s.scale, Color::White());
    else
      dl.AddCapsule(local(s.a), local(s.b), s.r / s.scale, Color::White());
    ASSERT_EQ(dl.commands().size(), 1u);
    ASSERT_NE(dl.commands()[0].texture, nullptr);
    const Vec2 ab = s.b - s.a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    float worstRim = 0, worstAway = 0;
    int inside = 0;
    for (float y = -20; y < 120; y += 0.37f)
      for (float x = -20; x < 120; x += 0.37f) {
        const Vec2 p{x, y};
        const float t = len2 > 0 ? std::clamp(((p - s.a).x * ab.x + (p - s.a).y * ab.y) / len2, 0.0f, 1.0f) : 0;
        float dist = Distance(p, s.a + ab * t) - s.r;  // < 0 inside
        if (box) {
          const Vec2 q = local(p) * s.scale;  // in the rectangle's own upright frame, pixels
          const float qx = std::fabs(q.x) - (s.box.x - s.r), qy = std::fabs(q.y) - (s.box.y - s.r);
          dist = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - s.r;
        }
        const float want = std::clamp(0.5f - dist, 0.0f, 1.0f);
        const float got = std::max(0.0f, StampCoverage(dl, p));
        float& worst = std::fabs(dist) <= 1.5f ? worstRim : worstAway;
        worst = std::max(worst, std::fabs(got - want));
        inside += want == 1;
      }
    // Beyond the ramp and a texel a stamp is the shape; across it, bilinear reads round the
    // ramp's knees.
    EXPECT_LT(worstAway, 0.02f) << "shape of radius " << s.r;
    EXPECT_LT(worstRim, 0.3f) << "shape of radius " << s.r;
    EXPECT_GT(inside, 0);
  }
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

// A backend may draw untextured geometry with the plain texture: its uv (0, 0) must read opaque
// white under bilinear reads, and untextured vertices must all sit there.
TEST(DrawList, UntexturedVerticesReadPlainWhiteFromThePlainTexture) {
  const Image* plain = PlainTexture();
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->format(), Image::Format::Alpha);
  const int w = plain->width();
  for (int i : {0, 1, w, w + 1}) EXPECT_EQ(plain->data()[i], 255) << i;
  DrawList dl;
  const Vec2 pos[] = {{0, 0}, {1, 0}, {0, 1}};
  const Vec2 uv[] = {{0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
  const Color white[] = {Color::White()};
  const int ix[] = {0, 1, 2};
  dl.AddTriangles(pos, white, ix, nullptr, uv);
  const Vec2 quad[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  dl.AddQuadPixels(nullptr, quad, quad, Color::White());
  dl.AddCircle({0, 0}, 3, Color::White());
  dl.AddRoundedRect({0, 0}, {4, 2}, 0.5f, LinearGradient::Vertical({0, 0}, {4, 2}, Color::Black(), Color::White()));
  ASSERT_FALSE(dl.vertices().empty());
  for (const Vertex& v : dl.vertices()) ASSERT_TRUE(v.u == 0 && v.v == 0);
}

}  // namespace
}  // namespace tb
