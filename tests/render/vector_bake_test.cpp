#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/VectorBake.h"
#include "engine/render/VectorSprite.h"

namespace tb {
namespace {

Rgba8 PixelAt(const Image& img, int x, int y) {
  const uint8_t* p = img.data() + (static_cast<size_t>(y) * img.width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Vertex V(float x, float y, Rgba8 c) { return {x, y, c.r, c.g, c.b, c.a, 0, 0}; }

TEST(RasterizeTriangles, BlendsInOrderCountsSharedEdgesOnceAndKeepsClearRimsColoured) {
  const Rgba8 blue{0, 0, 255, 128}, red{255, 0, 0, 255};
  // A translucent blue square (two triangles whose shared diagonal runs through pixel centres)
  // and an opaque red square over its right half.
  const std::vector<Vertex> v = {V(2, 2, blue), V(10, 2, blue), V(10, 10, blue), V(2, 10, blue),
                                 V(6, 2, red),  V(10, 2, red),  V(10, 10, red),  V(6, 10, red)};
  const std::vector<int> ix = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  Image img(12, 12);
  RasterizeTriangles(v, ix, img);
  struct Case {
    int x, y;
    Rgba8 want;
  };
  const Case cases[] = {
      {3, 3, blue},           {4, 4, blue}, {5, 5, blue},  // on the diagonal: blended once
      {3, 8, blue},           {7, 3, red},  {9, 9, red},  {7, 7, red},
      {1, 5, {0, 0, 255, 0}},  // clear, beside blue: takes its colour
      {0, 0, {0, 0, 0, 0}},    // clear with nothing beside it
  };
  for (const Case& c : cases) {
    const Rgba8 got = PixelAt(img, c.x, c.y);
    EXPECT_TRUE(std::abs(got.r - c.want.r) <= 1 && std::abs(got.g - c.want.g) <= 1 && std::abs(got.b - c.want.b) <= 1 &&
                std::abs(got.a - c.want.a) <= 1)
        << c.x << "," << c.y << " got " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
  }
}

// A small sprite with an outline over a fill and a dot over both.
std::shared_ptr<VectorSprite> Badge() {
  auto s = std::make_shared<VectorSprite>();
  s->RoundedRect({-1, -0.6f}, {1, 0.6f}, 0.3f, Color::Hex(0xFFB020))
      .RoundedRectOutline({-1, -0.6f}, {1, 0.6f}, 0.3f, Color::Hex(0x3A2A10), 0.12f)
      .Circle({0.4f, 0.1f}, 0.25f, Color::Hex(0x2080FF).WithAlpha(0.8f));
  return s;
}

class VectorBakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VectorBake::Clear();
    // 32 px a unit: a scale the bakes take exactly.
    camera.SetViewport(200, 200);
    camera.orthographicSize = 200.0f / 64;
  }
  void TearDown() override { VectorBake::Clear(); }
  void Start(DrawList& list) const {
    list.Clear();
    list.SetView(camera.ViewMatrix());
    list.AllowDiscStamps(true);
  }
  Camera2D camera;
};

TEST_F(VectorBakeTest, DrawsOneTexturedQuadOnceItsScaleHolds) {
  auto sprite = Badge();
  VectorBake bake;
  DrawList list;
  struct Step {
    const char* what;
    float scale;  // of the drawer's transform
    Color tint;
    bool allowed;
    bool drawn;
    size_t quads;
    float pan = 0;  // pixels the camera moved
  };
  const Step steps[] = {
      {"first sight of a scale", 1, Color::White(), true, false, 0},
      {"the scale holds", 1, Color::White(), true, true, 1},
      {"the same bucket", 0.98f, Color::White(), true, true, 1},
      {"a zoom goes on", 1.5f, Color::White(), true, false, 0},
      {"translucent: each shape apart", 1.5f, Color::White().WithAlpha(0.5f), true, true, 3},
      {"the camera moved", 1.5f, Color::White(), true, false, 0, 3},
      {"a nearest-sampling target", 1.5f, Color::White(), false, false, 0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    Start(list);
    list.SetView(Mat4::TRS({st.pan, 0, 0}, {}, Vec3::One()) * camera.ViewMatrix());
    list.AllowDiscStamps(st.allowed);
    list.SetTint(st.tint);
    list.SetTransform(Mat4::TRS({0.3f, 0.1f, 0}, {0, 0, 30}, {st.scale, st.scale, 1}));
    EXPECT_EQ(bake.Draw(list, *sprite, sprite->version()), st.drawn);
    EXPECT_EQ(list.indices().size(), st.quads * 6);
    for (const DrawCommand& c : list.commands()) EXPECT_NE(c.texture, nullptr);
  }
  EXPECT_EQ(VectorBake::count(), 1u + 3u) << "one whole picture, three translucent layers";
  EXPECT_GT(VectorBake::bytes(), 0u);
}

TEST_F(VectorBakeTest, TranslucentTintOverManyShapesOrNestedSpritesStaysTessellated) {
  auto many = std::make_shared<VectorSprite>();
  for (int i = 0; i < 5; ++i) many->Circle({i * 0.3f, 0}, 0.2f, Color::White());
  auto nested = std::make_shared<VectorSprite>();
  nested->Sprite(Badge());
  for (const auto& s : {many, nested}) {
    VectorBake bake;
    DrawList list;
    for (int frame = 0; frame < 3; ++frame) {
      Start(list);
      list.SetTint(Color::White().WithAlpha(0.5f));
      EXPECT_FALSE(bake.Draw(list, *s, s->version()));
      EXPECT_TRUE(list.indices().empty());
    }
  }
}

// Where the quad lands on whole pixels at the baked scale, its image is the picture the
// tessellated triangles give there, texel for pixel.
TEST_F(VectorBakeTest, ThePictureIsTheTessellatedOneWhereItLandsOnWholePixels) {
  auto sprite = Badge();
  DrawList list;
  Start(list);
  list.SetTransform(Mat4::TRS({0.25f, -0.5f, 0}, {}, Vec3::One()));  // whole pixels at 32 px a unit
  sprite->Draw(list);
  Image tessellated(200, 200);
  RasterizeTriangles(list.vertices(), list.indices(), tessellated);

  VectorBake bake;
  for (int frame = 0; frame < 2; ++frame) {
    Start(list);
    list.SetTransform(Mat4::TRS({0.25f, -0.5f, 0}, {}, Vec3::One()));
    bake.Draw(list, *sprite, sprite->version());
  }
  ASSERT_EQ(list.commands().size(), 1u);
  ASSERT_EQ(list.vertices().size(), 4u);
  const Image* image = list.commands()[0].texture;
  ASSERT_NE(image, nullptr);
  const Vertex &tl = list.vertices()[0], &br = list.vertices()[2];
  ASSERT_TRUE(tl.u == 0 && tl.v == 0 && br.u == 1 && br.v == 1);
  EXPECT_FLOAT_EQ(br.x - tl.x, static_cast<float>(image->width())) << "one texel a pixel";
  EXPECT_FLOAT_EQ(br.y - tl.y, static_cast<float>(image->height()));
  ASSERT_EQ(tl.x, std::floor(tl.x));
  ASSERT_EQ(tl.y, std::floor(tl.y));
  const int ox = static_cast<int>(tl.x), oy = static_cast<int>(tl.y);
  int worst = 0, inked = 0, outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const Rgba8 want = PixelAt(tessellated, x, y);
      const bool in = x >= ox && y >= oy && x < ox + image->width() && y < oy + image->height();
      if (!in) {
        outside += want.a > 0;
        continue;
      }
      const Rgba8 got = PixelAt(*image, x - ox, y - oy);
      worst = std::max(worst, std::abs(got.a - want.a));
      if (want.a > 8)
        worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      inked += want.a == 255;
    }
  EXPECT_GT(inked, 1000) << "the badge was drawn";
  EXPECT_EQ(outside, 0) << "the image holds the whole picture";
  EXPECT_LE(worst, 1);
}

// A drawing of the caller's own, keyed by what it draws: baked once its key has held for half a
// second, into the one image all keyed pictures share, and drawn from there whenever its key
// holds again.
TEST_F(VectorBakeTest, KeyedDrawingsBakeOnceTheirKeyHoldsAndShareOneImage) {
  auto badge = Badge();
  auto dot = std::make_shared<VectorSprite>();
  dot->Circle({0, 0}, 0.4f, Color::Hex(0x20C040));
  VectorBake a, b;
  DrawList list;
  struct Step {
    const char* what;
    uint64_t keyA;
    int frames;
    Color tint;
    bool allowed;
    bool drawnA, drawnB;  // in the step's last frame
  };
  const Color clear = Color::White().WithAlpha(0.5f);
  const Step steps[] = {
      {"first sight and half a second", 1, 30, Color::White(), true, false, false},
      {"held long enough, and a frame on", 1, 2, Color::White(), true, true, true},
      {"a new key: drawn afresh", 2, 1, Color::White(), true, false, true},
      {"its picture waits for the key to hold", 2, 29, Color::White(), true, false, true},
      {"then it is made, and a frame on", 2, 2, Color::White(), true, true, true},
      {"back to the first key", 1, 1, Color::White(), true, false, true},
      {"its picture is there", 1, 1, Color::White(), true, true, true},
      {"translucent: its shapes would fade apart", 1, 1, clear, true, false, false},
      {"a nearest-sampling target", 1, 1, Color::White(), false, false, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    bool drawnA = false, drawnB = false;
    for (int frame = 0; frame < st.frames; ++frame) {
      Start(list);
      list.AllowDiscStamps(st.allowed);
      list.SetTint(st.tint);
      list.SetTransform(Mat4::TRS({0.3f, 0.1f, 0}, {0, 0, 30}, Vec3::One()));
      drawnA = a.DrawKeyed(list, st.keyA, [&](DrawList& l) { badge->Draw(l); });
      drawnB = b.DrawKeyed(list, 77, [&](DrawList& l) { dot->Draw(l); });
    }
    EXPECT_EQ(drawnA, st.drawnA);
    EXPECT_EQ(drawnB, st.drawnB);
    EXPECT_EQ(list.indices().size(), (drawnA + drawnB) * 6u);
    // (The frame a picture is made in may grow the image: the ones before it read the old one.)
    if (drawnA && drawnB) {
      ASSERT_EQ(list.commands().size(), 1u) << "both pictures in one image: one draw";
      EXPECT_NE(list.commands()[0].texture, nullptr);
    }
  }
  EXPECT_EQ(VectorBake::count(), 3u) << "the badge under two keys, the dot";
}

// Where a keyed picture lands on whole pixels, its texels in the shared image are the picture
// the tessellated triangles give there.
TEST_F(VectorBakeTest, AKeyedPictureInTheSharedImageIsTheTessellatedOne) {
  auto badge = Badge();
  auto dot = std::make_shared<VectorSprite>();
  dot->Circle({0, 0}, 0.3f, Color::Hex(0x20C040));
  const Mat4 at = Mat4::TRS({0.25f, -0.5f, 0}, {}, Vec3::One());  // whole pixels at 32 px a unit
  DrawList list;
  Start(list);
  list.SetTransform(at);
  badge->Draw(list);
  Image tessellated(200, 200);
  RasterizeTriangles(list.vertices(), list.indices(), tessellated);

  VectorBake first, second;
  for (int frame = 0; frame < 31; ++frame) {
    Start(list);
    list.SetTransform(at);
    first.DrawKeyed(list, 5, [&](DrawList& l) { dot->Draw(l); });  // takes the image's first place
    list.Clear();
    list.SetView(camera.ViewMatrix());
    list.SetTransform(at);
    second.DrawKeyed(list, 9, [&](DrawList& l) { badge->Draw(l); });
  }
  ASSERT_EQ(list.vertices().size(), 4u);
  const Image* image = list.commands()[0].texture;
  ASSERT_NE(image, nullptr);
  const Vertex &tl = list.vertices()[0], &br = list.vertices()[2];
  const int u0 = static_cast<int>(std::lround(tl.u * image->width()));
  const int v0 = static_cast<int>(std::lround(tl.v * image->height()));
  const int w = static_cast<int>(std::lround((br.u - tl.u) * image->width()));
  const int h = static_cast<int>(std::lround((br.v - tl.v) * image->height()));
  EXPECT_GT(u0 + v0, 0) << "not the image's first place";
  EXPECT_FLOAT_EQ(br.x - tl.x, static_cast<float>(w)) << "one texel a pixel";
  EXPECT_FLOAT_EQ(br.y - tl.y, static_cast<float>(h));
  ASSERT_EQ(tl.x, std::floor(tl.x));
  const int ox = static_cast<int>(tl.x), oy = static_cast<int>(tl.y);
  int worst = 0, inked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba8 want = PixelAt(tessellated, ox + x, oy + y), got = PixelAt(*image, u0 + x, v0 + y);
      worst = std::max(worst, std::abs(got.a - want.a));
      if (want.a > 8)
        worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      inked += want.a == 255;
    }
  EXPECT_GT(inked, 1000) << "the badge was drawn";
  EXPECT_LE(worst, 1);
}

// More pictures than the shared image holds: it starts over (at most once in a while), what
// this frame drew before still reads its old image, and pictures no one draws any more give
// their memory back.
TEST_F(VectorBakeTest, TheSharedImageStartsOverWhenFullAndGoesWhenUnused) {
  auto disc = std::make_shared<VectorSprite>();
  disc->Circle({0, 0}, 1.5f, Color::Hex(0xE04040));  // about 100 px across
  std::vector<VectorBake> drawers(40);
  DrawList list;
  std::vector<const Image*> seen;
  for (int frame = 0; frame < 31; ++frame) {
    VectorBake::Trim();
    Start(list);
    for (size_t i = 0; i < drawers.size(); ++i) {
      const bool drawn = drawers[i].DrawKeyed(list, 100 + i, [&](DrawList& l) { disc->Draw(l); });
      EXPECT_EQ(drawn, frame == 30) << i;
    }
  }
  for (const DrawCommand& c : list.commands()) {
    ASSERT_NE(c.texture, nullptr);
    EXPECT_GT(c.texture->width() * c.texture->height(), 0) << "an image this frame drew from is still there";
    if (std::find(seen.begin(), seen.end(), c.texture) == seen.end()) seen.push_back(c.texture);
  }
  EXPECT_GE(seen.size(), 2u) << "40 pictures of 100 px do not fit one image";
  for (const Vertex& v : list.vertices()) {
    EXPECT_TRUE(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1);
  }
  EXPECT_LE(VectorBake::bytes(), 512u * 512 * 4);
  // As many new ones at once: it started over a moment ago, so it keeps what it holds and the
  // pictures that do not fit stay tessellated, rather than starting over every frame.
  int drawnAgain = 0;
  for (int frame = 0; frame < 31; ++frame) {
    VectorBake::Trim();
    Start(list);
    for (size_t i = 0; i < drawers.size(); ++i)
      drawnAgain += drawers[i].DrawKeyed(list, 200 + i, [&](DrawList& l) { disc->Draw(l); });
  }
  EXPECT_GT(drawnAgain, 0);
  EXPECT_LT(drawnAgain, 40);
  for (int frame = 0; frame < 130; ++frame) VectorBake::Trim();
  EXPECT_EQ(VectorBake::count(), 0u);
  EXPECT_EQ(VectorBake::bytes(), 0u);
}

// The drawers bake once their inputs change every frame while the picture stays.
class BakingDrawers : public ::testing::Test {
 protected:
  void SetUp() override {
    VectorBake::Clear();
    Engine::Reset();
    SceneManager::Register("BakingDrawers", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("BakingDrawers"));
    scene = SceneManager::active();
    world = &scene->Service<RenderWorld>();
    world->camera.SetViewport(200, 200);
    world->camera.orthographicSize = 200.0f / 64;
    world->list.AllowDiscStamps(true);
  }
  void TearDown() override {
    Engine::Reset();
    VectorBake::Clear();
  }
  size_t TexturedIndices() const {
    size_t n = 0;
    for (const DrawCommand& c : world->list.commands())
      if (c.texture) n += c.indexCount;
    return n;
  }
  Scene* scene = nullptr;
  RenderWorld* world = nullptr;
};

TEST_F(BakingDrawers, ASpinningSpriteGoesOutAsOneQuadAndAStillOneAsItsTriangles) {
  Node* spinner = CreateNode("Spinner");
  auto* r = spinner->AddComponent<SpriteRenderer>();
  r->sprite = Badge();
  r->flipX = true;
  Node* still = CreateNode("Still");
  still->AddComponent<ShapeRenderer>()->shape = *Badge();
  still->SetLocalPosition({1.5f, 1, 0});
  for (int frame = 0; frame < 4; ++frame) {
    spinner->SetLocalEulerAngles({0, 0, 10.0f * frame});
    world->Build(*scene);
  }
  EXPECT_EQ(TexturedIndices(), 6u) << "the spinner only";
  EXPECT_GT(world->list.indices().size(), 100u) << "the still one, tessellated";
  // Edited while it spins: drawn afresh that frame.
  auto edited = std::make_shared<VectorSprite>(*Badge());
  edited->Circle({0, 0}, 0.1f, Color::Black());
  r->sprite = edited;
  spinner->SetLocalEulerAngles({0, 0, 50});
  world->Build(*scene);
  EXPECT_EQ(TexturedIndices(), 0u);
}

}  // namespace
}  // namespace tb
