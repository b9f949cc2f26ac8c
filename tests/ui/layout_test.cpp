/*
 * Checks the path from screen size to drawn items: canvas size and scale, rects from anchors, the
 * bottom inset, draw order with alpha, and coloured text runs. Rects are worked out by ApplyLayout
 * and read back with CanvasRect, so a test has to apply the layout after changing anchors, sizes
 * or the screen. Canvas coordinates have their origin in the centre with y up, which puts the
 * edges of the 1080 x 1920 canvas at 540 and 960.
 */
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDraw.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

// Compares within a thousandth of a unit, since the corners come out of float arithmetic.
void ExpectRect(const Rect &r, Vec2 min, Vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3);
  EXPECT_NEAR(r.min.y, min.y, 1e-3);
  EXPECT_NEAR(r.max.x, max.x, 1e-3);
  EXPECT_NEAR(r.max.y, max.y, 1e-3);
}

TEST(CanvasMathTest, ExpandsAlongTheLongerSide) {
  struct Case {
    float w, h;
    Vec2 canvas;
    float scale;
  };
  const Case cases[] = {
      {1080, 2400, {1080, 2400}, 1.0f}, // taller than 9:16: height grows
      {1080, 1920, {1080, 1920}, 1.0f}, // the reference itself
      {540, 960, {1080, 1920}, 0.5f},   // same shape, smaller
      {1440, 1920, {1440, 1920}, 1.0f}, // wider (3:4): width grows
      {720, 1600, {1080, 2400}, 2.0f / 3.0f},
  };
  for (const auto &c : cases) {
    // The expected values follow from the smaller of w / 1080 and h / 1920 as the scale, and the
    // screen size divided by it. For 720 x 1600 that is min(0.667, 0.833) = 0.667, giving 1080 x
    // 2400.
    const Vec2 s = CanvasSizeExpand(c.w, c.h);
    EXPECT_NEAR(s.x, c.canvas.x, 1e-2) << c.w << "x" << c.h;
    EXPECT_NEAR(s.y, c.canvas.y, 1e-2) << c.w << "x" << c.h;
    EXPECT_NEAR(CanvasScaleExpand(c.w, c.h), c.scale, 1e-5);
  }
}

TEST(CanvasMathTest, ScreenPointsToCanvasOnA1080x2400Screen) {
  struct Case {
    Vec2 screen, canvas;
  };
  const Case cases[] = {
      {{540, 1200}, {0, 0}},     // centre
      {{0, 2400}, {-540, 1200}}, // top-left (y up)
      {{1080, 0}, {540, -1200}}, // bottom-right
      {{270, 600}, {-270, -600}},
  };
  for (const auto &c : cases) {
    // At scale 1 this only moves the origin from the bottom-left corner to the centre: (270, 600)
    // minus (540, 1200) is (-270, -600).
    const Vec2 p = ScreenToCanvasExpand(c.screen, 1080, 2400);
    EXPECT_NEAR(p.x, c.canvas.x, 1e-3);
    EXPECT_NEAR(p.y, c.canvas.y, 1e-3);
    // The way back must undo it, or taps aimed from canvas positions would miss.
    const Vec2 back = CanvasToScreenExpand(p, 1080, 2400);
    EXPECT_NEAR(back.x, c.screen.x, 1e-3);
    EXPECT_NEAR(back.y, c.screen.y, 1e-3);
  }
  // A wider screen keeps the 1920 height: its edge is further out than 540.
  EXPECT_NEAR(ScreenToCanvasExpand({0, 0}, 1440, 1920).x, -720, 1e-3);
}

using LayoutTest = UiFixture;

TEST_F(LayoutTest, AnchorsPivotAndSizeGiveTheRect) {
  Canvas *canvas = CreateCanvas("Canvas", 0);
  Node *root = canvas->node();

  // Top-left corner badge.
  RectTransform *badge = GetRect(CreateUiNode("badge", root));
  // Both anchors sit on the corner (-540, 960). The offset puts the top-left pivot at (-520, 930),
  // and the size extends right and down from there.
  badge->SetAnchors({0, 1}, {0, 1});
  badge->pivot = {0, 1};
  badge->anchoredPosition = {20, -30};
  badge->sizeDelta = {200, 100};

  // Full-screen panel with a 20-unit margin.
  RectTransform *panel = GetRect(CreateUiNode("panel", root));
  panel->Stretch();
  // On stretched axes sizeDelta is added to the parent's size: 1080 - 40 = 1040 wide and 1920 - 40
  // = 1880 high, so 20 units are left on each side.
  panel->sizeDelta = {-40, -40};

  // A 400 x 400 box and a bar stretched along its bottom edge.
  RectTransform *box = GetRect(CreateUiNode("box", root));
  box->sizeDelta = {400, 400};
  RectTransform *bar = GetRect(CreateUiNode("bar", box->node()));
  // Stretched in x only: the width is the parent's 400 plus 0, while the height is the plain 50,
  // growing up from the bottom pivot.
  bar->SetAnchors({0, 0}, {1, 0});
  bar->pivot = {0.5f, 0};
  bar->sizeDelta = {0, 50};

  // The box comes before the bar because the bar's rect is worked out from its parent's.
  for (RectTransform *r : {badge, panel, box, bar})
    r->ApplyLayout();
  ExpectRect(badge->CanvasRect(), {-520, 830}, {-320, 930});
  ExpectRect(panel->CanvasRect(), {-520, -940}, {520, 940});
  ExpectRect(bar->CanvasRect(), {-200, -200}, {200, -150});
  EXPECT_EQ(bar->size(), Vec2(400, 50));

  // A taller phone: the top-anchored badge follows the top edge.
  Screen::SetSize(1080, 2400);
  // The canvas is now 2400 high with its top edge at 1200, so the badge's top lands at 1200 - 30 =
  // 1170.
  badge->ApplyLayout();
  ExpectRect(badge->CanvasRect(), {-520, 1070}, {-320, 1170});

  // Scaling a parent node (a popup's pop-in) scales what is under it.
  box->node()->SetLocalScale({0.5f, 0.5f, 1});
  // No layout pass runs after the scaling: CanvasRect follows the parent's current scale, halving
  // -200 to -100 and -150 to -75.
  ExpectRect(bar->CanvasRect(), {-100, -100}, {100, -75});
}

TEST_F(LayoutTest, SafeAreaNodesKeepOutOfTheCanvasBottomInset) {
  // A 1080 x 1920 canvas (y -960 to 960) keeping its lowest 150 units clear
  // (the strip ends at y -810); each node sits in a parent stretched across the
  // canvas from `parentBottom` up.
  struct Case {
    const char *what;
    float inset, parentBottom;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    bool safeArea;
    float wantMinY, wantMaxY;
  };
  const Vec2 bottom{0.5f, 0}, centre{0.5f, 0.5f}, full{1, 1};
  // Marked nodes are laid out in the part of the parent above the strip. The bottom row starts at
  // -810 + 20 = -790 instead of -940. The centred box moves to the middle of -810 to 960, which is
  // 75, so it spans 25 to 125. A parent that starts at -500 is clear of the strip, and nothing
  // changes.
  const Case cases[] = {
      {"bottom row", 150, -960, bottom, bottom, bottom, {0, 20}, {200, 100}, true, -790, -690},
      {"unmarked bottom row", 150, -960, bottom, bottom, bottom, {0, 20}, {200, 100}, false, -940, -840},
      {"no inset", 0, -960, bottom, bottom, bottom, {0, 20}, {200, 100}, true, -940, -840},
      {"stretched panel shrinks", 150, -960, {0, 0}, full, centre, {0, 0}, {0, 0}, true, -810, 960},
      {"centred box moves half", 150, -960, centre, centre, centre, {0, 0}, {100, 100}, true, 25, 125},
      {"parent partly in the strip", 150, -900, bottom, bottom, bottom, {0, 20}, {200, 100}, true, -790, -690},
      {"parent above the strip", 150, -500, bottom, bottom, bottom, {0, 20}, {200, 100}, true, -480, -380},
  };
  for (const Case &c : cases) {
    Canvas *canvas = CreateCanvas("Canvas", 0);
    canvas->bottomInset = c.inset;
    RectTransform *parent = GetRect(CreateUiNode("parent", canvas->node()));
    parent->Stretch();
    // Shrinking by the cut and shifting up by half of it keeps the top at 960. For a bottom of
    // -900 the cut is 60: the height becomes 1860, and moving up 30 gives -900 to 960.
    const float cut = c.parentBottom + 960;
    parent->sizeDelta = {0, -cut};
    parent->anchoredPosition = {0, cut / 2};
    RectTransform *r = GetRect(CreateUiNode("node", parent->node()));
    r->SetAnchors(c.anchorMin, c.anchorMax);
    r->pivot = c.pivot;
    r->anchoredPosition = c.pos;
    r->sizeDelta = c.size;
    r->safeArea = c.safeArea;
    // The parent goes first, since the node is placed inside its fresh rect.
    parent->ApplyLayout();
    r->ApplyLayout();
    const Rect got = r->CanvasRect();
    EXPECT_NEAR(got.min.y, c.wantMinY, 1e-3) << c.what;
    EXPECT_NEAR(got.max.y, c.wantMaxY, 1e-3) << c.what;
    // Each case builds its own canvas, so the old one is removed before the next.
    Destroy(canvas->node());
  }
}

TEST_F(LayoutTest, MovingTheNodeIsKeptInAnchoredPosition) {
  Canvas *canvas = CreateCanvas("Canvas", 0);
  RectTransform *r = GetRect(CreateUiNode("button", canvas->node()));
  // Anchored to the bottom-left corner (-540, -960), so an offset of (100, 100) places the node at
  // (-440, -860).
  r->SetAnchors({0, 0}, {0, 0});
  r->anchoredPosition = {100, 100};
  r->ApplyLayout();
  EXPECT_EQ(r->node()->localPosition().xy(), Vec2(-440, -860));
  // A slide tween moves the node; the next pass keeps the move.
  r->node()->SetLocalPosition({-400, -860, 0});
  // The node was moved 40 units right since the last pass, and the pass adds that to the offset
  // (100 becomes 140) instead of putting the node back.
  r->ApplyLayout();
  EXPECT_EQ(r->anchoredPosition, Vec2(140, 100));
  // With the node left where the pass put it, a new offset takes effect as usual.
  r->anchoredPosition = {0, 0};
  r->ApplyLayout();
  EXPECT_EQ(r->node()->localPosition().xy(), Vec2(-540, -960));
}

TEST_F(LayoutTest, CanvasesDrawBySortingOrderAndAlphaMultipliesDown) {
  // Made top layer first: drawing still goes screens, popups, block.
  UiLayers layers;
  layers.block = CreateCanvas("block", UiLayers::kBlock);
  layers.popups = CreateCanvas("popups", UiLayers::kPopups);
  layers.screens = CreateCanvas("screens", UiLayers::kScreens);
  // This group comes with the canvas; its alpha applies to everything drawn in the popup layer.
  layers.popupsGroup = layers.popups->node()->GetComponent<CanvasGroup>();
  auto addImage = [](Node *parent, const char *name, Color c) {
    Node *n = CreateUiNode(name, parent);
    auto *img = n->AddComponent<Image>();
    img->color = c;
    return img;
  };
  addImage(layers.block->node(), "blocker", Color::Black());
  addImage(layers.popups->node(), "popup", Color::Hex(0x00FF00));
  Image *screen =
      addImage(layers.screens->node(), "screen", Color::Hex(0xFF0000));
  layers.popupsGroup->alpha = 0.5f;
  Node *inner = CreateUiNode("inner", layers.popups->node());
  // A group inside the layer's group: both factors of 0.5 apply to the image below, giving 0.8 x
  // 0.25 = 0.2.
  inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
  addImage(inner, "dim", Color::White().WithAlpha(0.8f));
  Text *label = CreateUiNode("label", screen->node())->AddComponent<Text>();
  label->text = "Level <color=#FFFF00>7</color>";

  UiDrawRecorder rec;
  DrawUi(*SceneManager::active(), rec);
  // The order is the screen image, its label (a child draws after its parent), the popup image,
  // the dim image and the blocker.
  ASSERT_EQ(rec.items.size(), 5u);
  EXPECT_EQ(rec.items[0].color, Color::Hex(0xFF0000));
  EXPECT_EQ(rec.items[1].kind, UiDrawRecorder::Kind::Text);
  EXPECT_EQ(rec.items[1].text, "Level 7");
  EXPECT_EQ(rec.items[2].color.a, 0.5f);
  EXPECT_NEAR(rec.items[3].color.a, 0.8f * 0.25f, 1e-6);
  EXPECT_EQ(rec.items[4].canvasOrder, UiLayers::kBlock);
}

TEST(TextTagTest, ColourTagsSplitRuns) {
  const Color base = Color::White().WithAlpha(0.5f);
  // A tag replaces the colour but keeps the base alpha as a factor. The inner tag's own alpha 0x80
  // / 255 is multiplied by 0.5, about 0.25.
  const auto runs =
      ParseColorTags("Win <color=#FF0000>x2</color> "
                     "<color=yellow>now<color=#00FF0080>!</color></color>",
                     base);
  const std::vector<TextRun> want = {
      {"Win ", base},
      {"x2", Color::Hex(0xFF0000, 0.5f)},
      {" ", base},
      {"now", Color::Hex(0xFFFF00, 0.5f)},
      {"!", Color::Hex(0x00FF00, 0x80 / 255.0f * 0.5f)}};
  EXPECT_EQ(runs, want);
  // Malformed tags stay literal.
  const auto odd = ParseColorTags("a <color=zz>b</color> <c", Color::White());
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].text, "a <color=zz>b</color> <c");
}

} // namespace
} // namespace tb
