#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Image.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/render/VectorSprite.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace tb {
namespace {

constexpr Color kSky = Color::Hex(0x8FD3FF);
constexpr Color kRed = Color::Hex(0xFF0000);

bool Near(Color a, Color b, float tol = 2.5f / 255) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// Two 160 x 120 headless renderers, the plain one drawing every frame whole, and a camera of
// 20 px a unit: a kept frame must give the very pixels of the plain one.
struct KeptAndPlain {
  std::unique_ptr<Renderer> kept = Renderer::CreateHeadless(160, 120), plain = Renderer::CreateHeadless(160, 120);
  Camera2D camera;
  KeptAndPlain() {
    if (plain) plain->SetStaticCache(false);
    camera.SetViewport(160, 120);
    camera.orthographicSize = 3;
  }
};

// 200 x 200 headless frame seen through a camera of 10 x 10 world units (20 px per unit).
class SoftwareFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer = Renderer::CreateHeadless(200, 200);
    ASSERT_NE(renderer, nullptr);
    renderer->SetClearColor(kSky);
    camera.SetViewport(200, 200);
    camera.orthographicSize = 5;
    list.SetView(camera.ViewMatrix());
  }
  void Render() {
    renderer->Clear();
    renderer->Submit(list);
  }
  Color At(Vec2 world) {
    const Vec2 s = camera.WorldToScreen(world);
    return renderer->ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  std::unique_ptr<Renderer> renderer;
  Camera2D camera;
  DrawList list;
};

TEST_F(SoftwareFrame, FilledCircleIsRedInsideClearOutsideAndBlendedAtTheEdge) {
  list.AddCircle({0, 0}, 2, kRed);  // 40 px radius around pixel (100, 100)
  Render();
  EXPECT_TRUE(Near(renderer->ReadPixel(100, 100), kRed));
  EXPECT_TRUE(Near(renderer->ReadPixel(100, 100 - 35), kRed));
  EXPECT_TRUE(Near(renderer->ReadPixel(10, 10), kSky));
  EXPECT_TRUE(Near(renderer->ReadPixel(100, 100 - 45), kSky));
  // Along the 45 degree diagonal the rim crosses pixels part way: some of them blend.
  int blended = 0;
  for (int d = 24; d <= 34; ++d) {
    const Color c = renderer->ReadPixel(100 + d, 100 + d);
    if (!Near(c, kRed, 0.05f) && !Near(c, kSky, 0.05f) && c.r > kSky.r && c.b < kSky.b) ++blended;
  }
  EXPECT_GE(blended, 1);
}

TEST_F(SoftwareFrame, SortKeysDecideWhatEndsOnTop) {
  list.SetSortKey({1, 0, 0});
  list.AddRect({-1, -1}, {1, 1}, Color::Hex(0x00FF00));
  list.SetSortKey({0, 0, 0});
  list.AddRect({-2, -2}, {2, 2}, kRed);  // added later but on a lower layer
  Render();
  EXPECT_TRUE(Near(At({0, 0}), Color::Hex(0x00FF00)));
  EXPECT_TRUE(Near(At({1.5f, 1.5f}), kRed));
}

TEST_F(SoftwareFrame, PrimitivesLandWhereTheyAreDrawn) {
  const Color green = Color::Hex(0x22CC44), blue = Color::Hex(0x2244FF), gold = Color::Hex(0xFFCC00);
  list.AddRoundedRect({-4.5f, 2}, {-1.5f, 4.5f}, 0.6f, green);
  list.AddRing({2.5f, 3}, 1.0f, 1.8f, blue);
  list.AddCapsule({-4, -1}, {-1, -1}, 0.5f, gold);
  const Vec2 l[] = {{1, -4}, {4, -4}, {4, -3}, {2, -3}, {2, -1}, {1, -1}};
  list.AddPolygon(l, kRed);
  const Vec2 zig[] = {{-4, -4}, {-3, -2.5f}, {-2, -4}};
  list.AddPolyline(zig, Color::Black(), 0.3f);
  Render();
  EXPECT_TRUE(Near(At({-3, 3.2f}), green));
  EXPECT_TRUE(Near(At({-4.45f, 4.45f}), kSky)) << "rounded corner is cut";
  EXPECT_TRUE(Near(At({2.5f + 1.4f, 3}), blue));
  EXPECT_TRUE(Near(At({2.5f, 3}), kSky)) << "ring has a hole";
  EXPECT_TRUE(Near(At({-4.3f, -1}), gold)) << "round cap";
  EXPECT_TRUE(Near(At({1.5f, -2}), kRed));
  EXPECT_TRUE(Near(At({3, -2}), kSky)) << "concave notch stays empty";
  EXPECT_TRUE(Near(At({-3, -2.6f}), Color::Black()));
}

TEST_F(SoftwareFrame, VectorSpriteReplaysUnderTransformAndTint) {
  auto coin = std::make_shared<VectorSprite>();
  coin->Circle({0, 0}, 1, Color::White()).Rect({-0.2f, -0.6f}, {0.2f, 0.6f}, Color(0.5f, 0.5f, 0.5f));
  SpriteLibrary::Register("test-coin", coin);
  auto found = SpriteLibrary::Find("test-coin");
  ASSERT_EQ(found, coin);
  found->Draw(list, Mat4::TRS({3, 0, 0}, {}, {1.5f, 1.5f, 1}), kRed);
  Render();
  EXPECT_TRUE(Near(At({3 + 1.2f, 0}), kRed)) << "scaled to 1.5 units, tinted";
  EXPECT_TRUE(Near(At({3, 0}), Color(0.5f, 0, 0)));
  EXPECT_TRUE(Near(At({0, 0}), kSky));
  EXPECT_NEAR(coin->bounds().max.x, 1, 1e-5);
  SpriteLibrary::Clear();
}

TEST_F(SoftwareFrame, TextInksInsideItsMeasuredBounds) {
  Font* font = Font::Get(FontFace::Black);
  ASSERT_NE(font, nullptr);
  // Both frames drawn straight to the target: the software backend blends glyph copies onto a
  // kept-frame texture a level or two apart from onto the window.
  renderer->SetStaticCache(false);
  TextStyle style;
  style.size = 1.5f;
  style.color = Color::White();
  style.outlineWidth = 0.1f;
  style.outlineColor = Color::Black();
  const Vec2 anchor{0, 1};
  list.AddText(*font, "1234", anchor, style);
  style.align = TextAlign::Left;
  style.vAlign = TextVAlign::Top;
  list.AddText(*font, "<color=#FF0000>9</color>", {-4.5f, -2}, style);
  Render();

  TextStyle centred = style;
  centred.align = TextAlign::Center;
  centred.vAlign = TextVAlign::Middle;
  const Bounds2D box = font->Bounds("1234", anchor, centred);
  EXPECT_GT(box.size().x, 3.0f);
  int inked = 0, outside = 0, white = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(renderer->ReadPixels(px));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint8_t* p = &px[(y * 200 + x) * 4];
      const Color c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      const Vec2 w = camera.ScreenToWorld({x + 0.5f, y + 0.5f});
      if (w.y < -1) continue;  // the second text
      if (Near(c, kSky)) continue;
      ++inked;
      if (Near(c, Color::White(), 0.05f)) ++white;
      if (!box.Contains(w)) ++outside;
    }
  EXPECT_GT(inked, 300);
  EXPECT_GT(white, 100) << "fill over the outline";
  EXPECT_EQ(outside, 0);

  // The colour tag tints the glyph: a red pixel exists below the first line.
  int red = 0;
  for (int y = 110; y < 200; ++y)
    for (int x = 0; x < 100; ++x)
      if (Near(renderer->ReadPixel(x, y), kRed, 0.05f)) ++red;
  EXPECT_GT(red, 20);

  // After the atlases are released the same text is made again, pixel for pixel.
  std::vector<uint8_t> again;
  Font::ReleaseAtlases();
  EXPECT_EQ(Font::AtlasPageCount(), 0u);
  list.Clear();
  list.SetView(camera.ViewMatrix());
  list.AddText(*font, "1234", anchor, centred);
  list.AddText(*font, "<color=#FF0000>9</color>", {-4.5f, -2}, style);
  Render();
  ASSERT_TRUE(renderer->ReadPixels(again));
  EXPECT_TRUE(again == px);
}

TEST(Font, LayoutAlignsLinesAndWraps) {
  Font* font = Font::Get(FontFace::Bold);
  ASSERT_NE(font, nullptr);
  TextStyle s;
  s.size = 1;
  const Vec2 one = font->Measure("88", s);
  const Vec2 two = font->Measure("88\n88", s);
  EXPECT_NEAR(two.x, one.x, 1e-4);
  EXPECT_NEAR(two.y - one.y, font->lineSkip(1), 1e-4);
  EXPECT_NEAR(font->Measure("<color=#00FF00>88</color>", s).x, one.x, 1e-4) << "tags take no room";

  s.maxWidth = one.x * 2.5f;
  const Vec2 wrapped = font->Measure("88 88 88 88", s);
  EXPECT_LE(wrapped.x, s.maxWidth);
  EXPECT_NEAR(wrapped.y, two.y, 1e-4) << "two lines";

  Font::Layout l;
  s.maxWidth = 0;
  s.align = TextAlign::Right;
  font->LayoutText("8", s, l);
  EXPECT_NEAR(l.box.max.x, 0, 1e-4);
  s.align = TextAlign::Left;
  s.vAlign = TextVAlign::Top;
  font->LayoutText("8", s, l);
  EXPECT_NEAR(l.box.min.x, 0, 1e-4);
  EXPECT_NEAR(l.box.max.y, 0, 1e-4);
}

std::vector<uint8_t> GlyphPixels(const Font::Glyph& g) {
  std::vector<uint8_t> out;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) out.push_back(g.page->data()[(g.y + y) * g.page->width() + g.x + x]);
  return out;
}

TEST(Font, FacesShareOneAtlasThatStaysBounded) {
  Font* bold = Font::Get(FontFace::Bold);
  Font* rounded = Font::Get(FontFace::Rounded);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(rounded, nullptr);
  Font::ReleaseAtlases();
  const Font::Glyph* a = bold->GetGlyph('8', 40, 0);
  const Font::Glyph* b = rounded->GetGlyph('8', 40, 3);
  ASSERT_TRUE(a && a->page && b && b->page);
  EXPECT_EQ(a->page, b->page) << "two faces on one page";
  EXPECT_EQ(Font::AtlasPageCount(), 1u);

  // The one sized face is resized between buckets; a glyph made after another size matches a fresh one.
  const std::vector<uint8_t> fresh = GlyphPixels(*bold->GetGlyph('5', 40, 2));
  Font::ReleaseAtlases();
  ASSERT_NE(bold->GetGlyph('5', 88, 2), nullptr);
  const Font::Glyph* again = bold->GetGlyph('5', 40, 2);
  ASSERT_TRUE(again && again->page);
  EXPECT_EQ(GlyphPixels(*again), fresh);

  // Every size of every digit, outlined, over many frames: the atlas never holds more than a few pages.
  size_t most = 0;
  for (int px = 8; px <= 256; px += 4) {
    for (char c = '0'; c <= '9'; ++c) {
      ASSERT_NE(bold->GetGlyph(c, static_cast<float>(px), 4), nullptr);
      ASSERT_NE(rounded->GetGlyph(c, static_cast<float>(px), 0), nullptr);
    }
    Font::TrimAtlases();  // what the renderer does after each frame
    most = std::max(most, Font::AtlasPageCount());
  }
  EXPECT_GE(most, 1u);
  EXPECT_LE(most, 4u);
  Font::ReleaseAtlases();
  EXPECT_EQ(Font::AtlasPageCount(), 0u);
}

TEST(Renderer, ScreenshotWritesAReadablePng) {
  auto r = Renderer::CreateHeadless(64, 48);
  ASSERT_NE(r, nullptr);
  r->SetClearColor(Color::Hex(0x336699));
  r->Clear();
  DrawList dl;
  dl.AddRect({0, 0}, {32, 48}, Color::Hex(0xFFFFFF));  // identity view: pixels
  r->Submit(dl);
  const auto path = std::filesystem::temp_directory_path() / "tb_render_screenshot_test.png";
  ASSERT_TRUE(r->Screenshot(path.string()));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(data[(10 * 64 + 10) * 4 + 0], 255);
  EXPECT_EQ(data[(10 * 64 + 50) * 4 + 0], 0x33);
  EXPECT_EQ(data[(10 * 64 + 50) * 4 + 2], 0x99);
  stbi_image_free(data);
  std::filesystem::remove(path);
}

TEST(Renderer, TextureCacheReuploadsOnlyChangedImages) {
  auto r = Renderer::CreateHeadless(8, 8);
  Image img(2, 2);
  img.Fill(Color::White());
  SDL_Texture* t = r->TextureFor(img);
  EXPECT_EQ(r->TextureFor(img), t);
  img.SetPixel(0, 0, kRed);
  img.MarkDirty();
  EXPECT_EQ(r->TextureFor(img), t) << "same texture, new pixels";
  EXPECT_EQ(r->cachedTextureCount(), 1u);
}

// A textured run is handed to SDL with only the vertices it uses: its indices are rebased.
TEST_F(SoftwareFrame, TexturedTrianglesAfterOtherGeometryLandWhereTheyAreDrawn) {
  Image checker(8, 8);
  checker.linearFilter = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      checker.SetPixel(x, y,
                       y < 4 ? (x < 4 ? kRed : Color::Hex(0x00FF00)) : (x < 4 ? Color::Hex(0x0000FF) : Color::White()));
  const Vec2 tri[] = {{-4, 4}, {4, 4}, {-4, -4}};  // the image's top-left half, stretched
  const Vec2 uv[] = {{0, 0}, {1, 0}, {0, 1}};
  const Color white[] = {Color::White()};
  const int ix[] = {0, 1, 2};
  auto draw = [&](bool withOthers) {
    list.Clear();
    list.SetView(camera.ViewMatrix());
    if (withOthers)
      for (int i = 0; i < 40; ++i) list.AddCircle({3.5f, -4.5f + i * 0.01f}, 0.3f, Color::Black());
    list.AddTriangles(tri, white, ix, &checker, uv);
    Render();
    return std::vector<Color>{At({-2, 2}), At({2, 2.5f}), At({-2.5f, -2})};
  };
  const std::vector<Color> alone = draw(false), after = draw(true);
  EXPECT_TRUE(Near(alone[0], kRed) && Near(alone[1], Color::Hex(0x00FF00)) && Near(alone[2], Color::Hex(0x0000FF)));
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(Near(after[i], alone[i])) << i;
}

// The kept picture of unchanged leading draws must give the very pixels of drawing them.
TEST(Renderer, KeptPictureOfUnchangedDrawsGivesTheSamePixels) {
  KeptAndPlain pair;
  ASSERT_TRUE(pair.kept && pair.plain);
  auto& [kept, plain, camera] = pair;
  struct Step {
    const char* what;
    float backShift;  // moves the back layer
    float frontX;     // the moving dot
    bool expectKept;
  };
  const Step steps[] = {
      {"first frame", 0, 0, false},        {"unchanged once", 0, 0, true},         {"front moved", 0, 0.5f, true},
      {"back changed", 0.3f, 0.5f, false}, {"back holds again", 0.3f, 1.0f, true}, {"back back", 0, 1.0f, false},
  };
  DrawList list;
  std::vector<uint8_t> a, b;
  for (const Step& st : steps) {
    list.Clear();
    list.SetView(camera.ViewMatrix());
    list.SetSortKey({0, 0, 0});
    for (int i = 0; i < 60; ++i)
      list.AddCircleOutline({-3.5f + (i % 10) * 0.8f + st.backShift, -2.0f + (i / 10) * 0.8f}, 0.33f,
                            Color::Hex(0x6B3F1D), 0.08f);
    list.AddRoundedRect({-1, -1}, {1, 1}, 0.3f, Color{1, 1, 1, 0.5f});
    list.SetSortKey({1, 0, 0});
    list.AddCircle({st.frontX, 0}, 0.4f, kRed);
    for (Renderer* r : {kept.get(), plain.get()}) {
      r->Clear();
      r->Submit(list);
    }
    EXPECT_EQ(kept->cachedCommandsLastSubmit() > 0, st.expectKept) << st.what;
    ASSERT_TRUE(kept->ReadPixels(a) && plain->ReadPixels(b));
    EXPECT_TRUE(a == b) << st.what;
    kept->Present();
    plain->Present();
  }
  // Only the first list after a clear may use the picture: a second one draws over the frame.
  kept->Submit(list);
  EXPECT_EQ(kept->cachedCommandsLastSubmit(), 0u);
}

// A replay brings its hash along, but only a command of replays alone may go by it: what is
// drawn after a replay under the same key joins its command and must still show when it
// changes, wherever the replay lands in the list. Taking the list must draw what a copy does.
TEST(Renderer, WhatJoinsAReplaysCommandStillShowsWhenItChanges) {
  KeptAndPlain pair;
  ASSERT_TRUE(pair.kept && pair.plain);
  auto& [kept, plain, camera] = pair;
  DrawList list;
  list.SetView(camera.ViewMatrix());
  RetainedGeometry panel;
  const DrawList::Mark m = list.MarkHere();
  list.AddRoundedRect({-2, -1.5f}, {2, 1.5f}, 0.3f, Color::Hex(0x6B3F1D));
  ASSERT_TRUE(list.CaptureSince(m, panel));
  const Color blue = Color::Hex(0x2255FF);
  struct Step {
    const char* what;
    int before;  // dots drawn ahead of the panel in the list
    Color dot;
  };
  const Step steps[] = {{"first frame", 0, kRed},
                        {"unchanged", 0, kRed},
                        {"dot recoloured", 0, blue},
                        {"panel later in the list", 3, blue},
                        {"dot recoloured again", 3, kRed}};
  std::vector<uint8_t> a, b;
  for (const Step& st : steps) {
    list.Clear();
    list.SetView(camera.ViewMatrix());
    list.SetSortKey({-1, 0, 0});
    for (int i = 0; i < st.before; ++i) list.AddCircle({-2.5f + 0.5f * i, 2.2f}, 0.15f, Color::White());
    list.SetSortKey({0, 0, 0});
    list.Replay(panel);
    list.AddCircle({0.5f, 0}, 0.6f, st.dot);
    plain->Clear();
    plain->Submit(list);
    kept->Clear();
    kept->Submit(std::move(list));
    EXPECT_TRUE(list.vertices().empty() && list.commands().empty()) << st.what;
    ASSERT_TRUE(kept->ReadPixels(a) && plain->ReadPixels(b));
    EXPECT_TRUE(a == b) << st.what;
    kept->Present();
    plain->Present();
  }
}

// A frame of several lists (a world and a UI over it) drawn over the kept frame, with only
// its changed places drawn again, must give the very pixels of drawing everything.
TEST(Renderer, KeptFrameOfSeveralListsGivesTheSamePixels) {
  KeptAndPlain pair;
  ASSERT_TRUE(pair.kept && pair.plain);
  auto& [kept, plain, camera] = pair;
  Image badge(4, 4);
  badge.Fill(Color::Hex(0x22CC44));
  struct Step {
    const char* what;
    float actorX;  // the moving shape, under the badge when near 1
    bool popup;    // a dim over everything and a panel in the middle
    float panelX;
    Color clear;
    bool recolor;          // the badge's pixels change, its draw does not
    bool expectKept;       // only changed places drawn again (a frame that holds still after a
                           // big change renews the kept frame: drawn whole once)
    bool release = false;  // afterwards the buffers give their room back (as at a scene change)
  };
  const Color sky = Color::Hex(0x8FD3FF), dusk = Color::Hex(0x303060);
  const Step steps[] = {
      {"first frame", -2, false, 0, sky, false, false},
      {"still: renewed", -2, false, 0, sky, false, false},
      {"actor moves", -1.5f, false, 0, sky, false, true},
      {"actor under the badge", 0.9f, false, 0, sky, false, true},
      {"popup opens", 0.9f, true, 0, sky, false, false},
      {"popup holds, actor moves under it: renewed", 0.7f, true, 0, sky, false, false},
      {"popup holds, actor moves again", -1.0f, true, 0, sky, false, true, true},
      {"panel slides", -1.0f, true, 0.2f, sky, false, true},
      {"badge recoloured", -1.0f, true, 0.2f, sky, true, true},
      {"popup closes", -1.0f, false, 0, sky, false, false},
      {"still again: renewed", -1.0f, false, 0, sky, false, false},
      {"actor moves once more", -1.4f, false, 0, sky, false, true, true},
      {"new clear colour", -1.4f, false, 0, dusk, false, false},
  };
  DrawList world, ui;
  std::vector<uint8_t> a, b;
  for (const Step& st : steps) {
    if (st.recolor) {
      badge.Fill(Color::Hex(0xCC2244));
      badge.MarkDirty();
    }
    world.Clear();
    world.SetView(camera.ViewMatrix());
    world.SetSortKey({0, 0, 0});
    world.AddRect({-4, -3}, {4, 3}, LinearGradient::Vertical({-4, -3}, {4, 3}, Color::Hex(0x2E7D32), sky));
    for (int i = 0; i < 12; ++i)
      world.AddCircleOutline({-3.5f + (i % 6) * 1.3f, -1.5f + (i / 6) * 2.0f}, 0.4f, Color::Hex(0x6B3F1D), 0.1f);
    world.SetSortKey({1, 0, 0});
    world.AddCapsule({st.actorX, -0.5f}, {st.actorX, 0.6f}, 0.25f, kRed);
    world.SetSortKey({2, 0, 0});
    world.AddImage(&badge, {0.6f, 0.2f}, {1.4f, 1.0f});
    world.AddCircle({2.5f, 2.2f}, 0.3f, Color{1, 1, 0, 0.6f});
    ui.Clear();
    ui.SetView(camera.ViewMatrix());
    ui.AddRoundedRect({-3.8f, -2.9f}, {-2.2f, -2.1f}, 0.2f, Color::Hex(0x3366FF));
    if (st.popup) {
      ui.SetSortKey({1, 0, 0});
      ui.AddRect({-4, -3}, {4, 3}, Color{0, 0, 0, 0.5f});
      ui.SetSortKey({2, 0, 0});
      ui.AddRoundedRect({-1.2f + st.panelX, -0.8f}, {1.2f + st.panelX, 0.8f}, 0.3f, Color::Hex(0xFFF3D6));
    }
    for (Renderer* r : {kept.get(), plain.get()}) {
      r->SetClearColor(st.clear);
      r->Clear();
      r->Submit(world);
      r->Submit(ui);
    }
    ASSERT_TRUE(kept->ReadPixels(a) && plain->ReadPixels(b));
    EXPECT_TRUE(a == b) << st.what;
    EXPECT_EQ(kept->redrawnShareLastFrame() < 1, st.expectKept) << st.what;
    kept->Present();
    plain->Present();
    if (st.release) {
      kept->ReleaseFrameBuffers();
      world.ReleaseMemory();
      ui.ReleaseMemory();
    }
  }
}

// On a GPU backend's path a frame's changed places go out together, cut to them on the CPU:
// the kept frame, one call starting every place, one call per texture in turn, however many
// places changed. (The software rasteriser puts the cut corners on whole pixels, so pixels
// are compared away from the places' edges.)
TEST(Renderer, ChangedPlacesOfAFrameGoOutTogether) {
  auto kept = Renderer::CreateHeadless(200, 120), whole = Renderer::CreateHeadless(200, 120);
  ASSERT_TRUE(kept && whole);
  whole->SetStaticCache(false);
  Camera2D camera;
  camera.SetViewport(200, 120);
  camera.orthographicSize = 3;
  Image badge(4, 4);
  badge.Fill(Color::Hex(0x22CC44));
  DrawList list;
  // Still twice (the kept frame is made), moved (the back picture is made of the still draws
  // in front), moved again: the frame measured.
  for (float shift : {0.0f, 0.0f, 0.3f, 0.6f}) {
    list.Clear();
    list.SetView(camera.ViewMatrix());
    list.AddRect({-5, -3}, {5, 3}, LinearGradient::Vertical({-5, -3}, {5, 3}, Color::Hex(0x2E7D32), kSky));
    // Enough still geometry ahead of the moving shapes for a back picture to start places from.
    for (int i = 0; i < 120; ++i)
      list.AddCircleOutline({-4.8f + (i % 20) * 0.5f, -2.8f + (i / 20) * 0.25f}, 0.2f, Color::Hex(0x6B3F1D), 0.05f);
    list.SetSortKey({1, 0, 0});
    for (int i = 0; i < 5; ++i) list.AddCapsule({-4 + 2.0f * i + shift, 0}, {-4 + 2.0f * i + shift, 1.2f}, 0.3f, kRed);
    list.SetSortKey({2, 0, 0});
    for (int i = 0; i < 5; ++i) list.AddImage(&badge, {-4.2f + 2.0f * i, 1.0f}, {-3.6f + 2.0f * i, 1.6f});
    const uint64_t calls = kept->drawCalls();
    for (Renderer* r : {kept.get(), whole.get()}) {
      r->SetQuadCopies(false);
      r->Clear();
      r->Submit(list);
      r->Flush();
    }
    if (shift < 0.5f) {
      kept->Present();
      whole->Present();
      continue;
    }
    EXPECT_LT(kept->redrawnShareLastFrame(), 0.5f);
    EXPECT_EQ(kept->drawCalls() - calls, 4u);  // not 1 + 5 starts + 5 x 2 runs
    for (int i = 0; i < 5; ++i) {
      const Vec2 capsule = camera.WorldToScreen({-4 + 2.0f * i + shift, 0.3f});
      const Vec2 onBadge = camera.WorldToScreen({-3.9f + 2.0f * i, 1.4f});
      const Vec2 left = camera.WorldToScreen({-4.1f + 2.0f * i, -0.2f});  // where it was
      for (Vec2 p : {capsule, onBadge, left}) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        EXPECT_TRUE(Near(kept->ReadPixel(x, y), whole->ReadPixel(x, y))) << i << " at " << x << "," << y;
      }
      EXPECT_TRUE(
          Near(kept->ReadPixel(static_cast<int>(onBadge.x), static_cast<int>(onBadge.y)), Color::Hex(0x22CC44)));
      EXPECT_TRUE(Near(kept->ReadPixel(static_cast<int>(capsule.x), static_cast<int>(capsule.y)), kRed));
    }
    kept->Present();
    whole->Present();
  }
}

// What changes under an opaque panel that holds still is not drawn again, and the pixels stay
// those of drawing everything while the panel holds, moves, fades or goes. A row of copied
// quads (as a text is) beside a moving shape only draws the quad it touches again.
TEST(Renderer, ChangesUnderAnOpaquePanelAreNotDrawnAgain) {
  KeptAndPlain pair;
  ASSERT_TRUE(pair.kept && pair.plain);
  auto& [kept, plain, camera] = pair;
  Image glyph(4, 4);
  glyph.Fill(Color::Hex(0x22CC44));
  struct Step {
    const char* what;
    float actorX, actorY;  // under the panel near the middle, by the row of quads at y 1.7
    float panelX;
    float panelAlpha;  // 0: no panel
    float panelTurn;   // degrees: a turned panel hides nothing
    float maxRedrawn;  // share of the frame drawn again, at most
  };
  // After a change the kept frame lags for a few frames; these let it catch up.
  auto settle = [](Step s) {
    s.what = "settling";
    s.maxRedrawn = 1;
    return std::vector<Step>(4, s);
  };
  std::vector<Step> steps = {{"first frame", 0, 0, 0, 1, 0, 1}};
  for (const Step& s : settle(steps.back())) steps.push_back(s);
  const Step checks[] = {
      {"actor moves under the panel", 0.3f, 0, 0, 1, 0, 0},
      {"and again", -0.4f, 0, 0, 1, 0, 0},
      {"actor reaches out of the panel", -1.6f, 0, 0, 1, 0, 0.2f},
      {"actor on the panel's edge", -1.15f, 0, 0, 1, 0, 0.2f},
      {"actor moves on the edge: only what shows is drawn again", -1.1f, 0, 0, 1, 0, 0.016f},
      {"panel slid, actor back under it (its old place shows)", 0.1f, 0, 0.3f, 1, 0, 0.05f},
      // (the kept frame still has the actor's place out of the panel: that box is drawn again)
      {"actor moves under the slid panel", 0.4f, 0, 0.3f, 1, 0, 0.02f},
      {"actor moves under a faded panel", 0.1f, 0, 0.3f, 0.8f, 0, 0.2f},
      {"actor moves under a turned panel", 0.5f, 0, 0.3f, 1, 10, 0.2f},
      {"panel gone", 0.1f, 0, 0, 0, 0, 1},
      {"actor moves into the row of quads", 2.5f, 1.7f, 0, 0, 0, 1},
      {"actor moves by one quad of the row", 2.45f, 1.7f, 0, 0, 0, 0.05f},
  };
  for (const Step& c : checks) {
    for (const Step& s :
         settle({c.what, steps.back().actorX, steps.back().actorY, c.panelX, c.panelAlpha, c.panelTurn, 1}))
      steps.push_back(s);
    steps.push_back(c);
  }
  DrawList world, ui;
  std::vector<uint8_t> a, b;
  for (const Step& st : steps) {
    world.Clear();
    world.SetView(camera.ViewMatrix());
    world.AddRect({-4, -3}, {4, 3},
                  LinearGradient::Vertical({-4, -3}, {4, 3}, Color::Hex(0x2E7D32), Color::Hex(0x8FD3FF)));
    world.SetSortKey({1, 0, 0});
    world.AddCapsule({st.actorX, st.actorY - 0.4f}, {st.actorX, st.actorY + 0.4f}, 0.2f, kRed);
    world.SetSortKey({2, 0, 0});
    for (int i = 0; i < 8; ++i) world.AddImage(&glyph, {-3.8f + i * 0.9f, 1.6f}, {-3.2f + i * 0.9f, 2.2f});
    ui.Clear();
    ui.SetView(camera.ViewMatrix());
    if (st.panelAlpha > 0) {
      ui.PushTransform(Mat4::TRS({st.panelX, 0, 0}, {0, 0, st.panelTurn}, Vec3::One()));
      ui.AddRoundedRect({-1.2f, -0.9f}, {1.2f, 0.9f}, 0.3f, Color::Hex(0xFFF3D6).WithAlpha(st.panelAlpha));
      ui.PopTransform();
    }
    for (Renderer* r : {kept.get(), plain.get()}) {
      r->Clear();
      r->Submit(world);
      r->Submit(ui);
    }
    ASSERT_TRUE(kept->ReadPixels(a) && plain->ReadPixels(b));
    EXPECT_TRUE(a == b) << st.what;
    EXPECT_LE(kept->redrawnShareLastFrame(), st.maxRedrawn) << st.what;
    kept->Present();
    plain->Present();
  }
}

// While everything moves (a camera pan) every frame is drawn whole; what an opaque panel
// drawn later hides wholly is left out, and the pixels stay those of drawing every list as it
// comes.
TEST(Renderer, FramesDrawnWholeLeaveOutWhatAPanelHides) {
  auto kept = Renderer::CreateHeadless(160, 120), direct = Renderer::CreateHeadless(160, 120);
  ASSERT_TRUE(kept && direct);
  Camera2D camera;
  camera.SetViewport(160, 120);
  camera.orthographicSize = 3;
  DrawList world, ui;
  std::vector<uint8_t> a, b;
  for (int frame = 0; frame < 12; ++frame) {
    camera.position = {0.15f * frame, 0.05f * frame};
    world.Clear();
    world.SetView(camera.ViewMatrix());
    world.AddRect({-8, -6}, {10, 8},
                  LinearGradient::Vertical({-8, -6}, {10, 8}, Color::Hex(0x2E7D32), Color::Hex(0x8FD3FF)));
    for (int i = 0; i < 16; ++i) {  // a grid of actors (a draw each), most of them under the panel
      world.SetSortKey({1, i, 0});
      world.AddCircle({-1.5f + (i % 4) * 1.0f + camera.position.x, -1.0f + (i / 4) * 0.9f + camera.position.y}, 0.3f,
                      i % 3 ? kRed : Color::Hex(0x3366FF));
    }
    ui.Clear();
    ui.SetView(Camera2D(camera).ViewMatrix());
    ui.SetSortKey({0, 0, 0});
    // Screen-fixed: undo the pan so the panel holds still while the world moves under it.
    ui.PushTransform(Mat4::TRS({camera.position.x, camera.position.y, 0}, {}, Vec3::One()));
    ui.AddRoundedRect({-2.0f, -1.6f}, {2.0f, 1.6f}, 0.2f, Color::Hex(0xFFF3D6));
    ui.AddCircle({1.9f, 0}, 0.4f, Color::Hex(0x22CC44));  // a badge on the panel's edge
    ui.PopTransform();
    const uint64_t keptBefore = kept->triangles(), directBefore = direct->triangles();
    kept->Clear();
    kept->Submit(world);
    kept->Submit(ui);
    direct->Submit(world);  // no Clear: each list drawn at once, all of it
    direct->Submit(ui);
    ASSERT_TRUE(kept->ReadPixels(a) && direct->ReadPixels(b));
    EXPECT_TRUE(a == b) << "frame " << frame;
    if (frame > 0) {
      EXPECT_EQ(kept->redrawnShareLastFrame(), 1) << "frame " << frame;
      EXPECT_LT(kept->triangles() - keptBefore, (direct->triangles() - directBefore) * 3 / 4) << "frame " << frame;
    }
    kept->Present();
    direct->Present();
  }
}

TEST(Renderer, DrawsSharingATextureGoOutAsOneCall) {
  auto r = Renderer::CreateHeadless(64, 64);
  r->SetStaticCache(false);  // the calls of the list alone, drawn at once
  Image img(4, 4);
  img.Fill(Color::White());
  DrawList list;
  list.SetView(Mat4::TRS({0, 64, 0}, {}, {1, -1, 1}));
  struct Case {
    const char* what;
    int keys;  // draws under this many sort keys, alternating textured and plain when mixed
    bool mixed;
    uint64_t calls;
  };
  const Case cases[] = {
      {"one plain draw", 1, false, 1}, {"three keys, no texture", 3, false, 1}, {"textured between plain", 3, true, 3}};
  for (const Case& c : cases) {
    list.Clear();
    for (int k = 0; k < c.keys; ++k) {
      list.SetSortKey({k, 0, 0});
      const float x = 4.0f + 12 * k;
      if (c.mixed && k % 2)
        list.AddImage(&img, {x, 10}, {x + 8, 30}, Color::White(), {0, 0}, {1, 1});
      else
        list.AddCircle({x + 4, 20}, 4, kRed);
    }
    r->Clear();
    const uint64_t before = r->drawCalls();
    r->Submit(list);
    EXPECT_EQ(r->drawCalls() - before, c.calls) << c.what;
  }
}

TEST(Renderer, TexturesUnusedForAWhileAreReleased) {
  auto r = Renderer::CreateHeadless(8, 8);
  Image used(2, 2), idle(2, 2);
  r->TextureFor(used);
  r->TextureFor(idle);
  for (int i = 0; i < 700; ++i) {
    r->TextureFor(used);
    r->EndFrame();
  }
  EXPECT_EQ(r->cachedTextureCount(), 1u);
  // A destroyed image's texture goes at the end of the frame, not 600 frames later.
  auto gone = std::make_unique<Image>(2, 2);
  r->TextureFor(*gone);
  gone.reset();
  r->TextureFor(used);
  r->EndFrame();
  EXPECT_EQ(r->cachedTextureCount(), 1u);
}

TEST(Particles, BurstIsReproducibleAndDiesOut) {
  EmitterSettings s;
  s.burstCount = 30;
  s.lifetimeMin = 0.2f;
  s.lifetimeMax = 0.5f;
  s.gravity = {0, -10};
  ParticleEmitter a(s, 42), b(s, 42);
  a.position = b.position = {1, 2};
  a.Play();
  b.Play();
  EXPECT_EQ(a.particleCount(), 30u);
  for (int i = 0; i < 6; ++i) {
    a.Update(1 / 60.0f);
    b.Update(1 / 60.0f);
  }
  ASSERT_EQ(a.particleCount(), b.particleCount());
  for (size_t i = 0; i < a.particleCount(); ++i) EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
  DrawList dl;
  a.Draw(dl);
  EXPECT_GT(dl.triangleCount(), 0u);
  for (int i = 0; i < 60; ++i) a.Update(1 / 60.0f);
  EXPECT_EQ(a.particleCount(), 0u);
  EXPECT_FALSE(a.isAlive());
}

TEST(Particles, ContinuousEmissionFollowsTheRateAndCurvesShapeLife) {
  EmitterSettings s;
  s.rate = 60;
  s.duration = 1;
  s.loop = true;
  s.lifetimeMin = s.lifetimeMax = 10;
  ParticleEmitter e(s, 1);
  e.Play();
  for (int i = 0; i < 30; ++i) e.Update(1 / 60.0f);
  EXPECT_NEAR(static_cast<int>(e.particleCount()), 30, 1);
  e.Stop();
  e.Update(1 / 60.0f);
  EXPECT_NEAR(static_cast<int>(e.particleCount()), 30, 1);

  const Curve c{{{0, 0}, {0.5f, 1}, {1, 0.25f}}};
  EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.75f), 0.625f);
  EXPECT_FLOAT_EQ(c.Evaluate(2), 0.25f);
}

// Whether a frame held still enough to keep is what its changes cover together: a figure's
// overlapping parts moving a little must not count as a screenful.
TEST(Renderer, OverlappingChangesCountOnceWhenJudgingAFrameToKeep) {
  auto r = Renderer::CreateHeadless(160, 120);
  ASSERT_NE(r, nullptr);
  Camera2D camera;
  camera.SetViewport(160, 120);
  camera.orthographicSize = 3;  // 20 px a unit
  DrawList list;
  float share = 1;
  for (int frame = 0; frame < 8; ++frame) {
    list.Clear();
    list.SetView(camera.ViewMatrix());
    list.AddRect({-4, -3}, {4, 3}, Color::Hex(0x8FD3FF));
    // 40 parts over one 30 x 30 px place, each its own draw; summed they are 4.5 screens.
    for (int i = 0; i < 40; ++i) {
      list.SetSortKey({1, i, 0});
      list.AddCircle({0.015f * static_cast<float>(frame) + 0.001f * static_cast<float>(i), 0}, 0.7f,
                     Color::Hex(0x6B3F1D));
    }
    r->Clear();
    r->Submit(list);
    r->Present();
    share = r->redrawnShareLastFrame();
  }
  EXPECT_LT(share, 0.25f) << "only the figure's place is drawn again";
}

}  // namespace
}  // namespace tb
