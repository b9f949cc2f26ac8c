// The UI draw list keeps still graphics' triangles from frame to frame: whatever changes, the
// list must be byte for byte the one drawing everything afresh makes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/render/DrawList.h"
#include "engine/render/VectorSprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "tests/render/ExpectSameList.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

class UiRetainedTest : public UiFixture {
 protected:
  void TearDown() override {
    RetainedDraw::SetEnabled(true);
    UiFixture::TearDown();
  }
  // One frame drawn by the kept sink, compared with a sink that tessellates everything.
  void DrawAndCompare(const std::string& what) {
    Frame();
    kept.Reset();
    DrawUi(kept);
    RetainedDraw::SetEnabled(false);
    fresh.Reset();
    DrawUi(fresh);
    RetainedDraw::SetEnabled(true);
    ExpectSameList(kept.list, fresh.list, what);
  }
  static Image* AddImage(Node* parent, const char* name, Vec2 pos, Vec2 size, Color c) {
    Node* n = CreateUiNode(name, parent);
    RectTransform* rt = GetRect(n);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    auto* img = n->AddComponent<Image>();
    img->color = c;
    return img;
  }
  UiDrawListSink kept, fresh;
};

TEST_F(UiRetainedTest, KeptTrianglesMatchAFreshDrawThroughEveryKindOfChange) {
  Canvas* canvas = CreateCanvas("canvas", 0);
  Node* root = canvas->node();
  Image* panel = AddImage(root, "panel", {0, 0}, {800, 1200}, Color::Hex(0xFFF4E0));
  panel->cornerRadius = 40;
  panel->outlineWidth = 8;
  panel->outlineColor = Color::Hex(0x333333);
  panel->shadowOffset = {0, -12};
  panel->shadowColor = Color{0, 0, 0, 0.3f};
  Image* bar = AddImage(panel->node(), "bar", {0, 300}, {600, 60}, Color::Hex(0x44CC66));
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillAmount = 0.5f;
  bar->cornerRadius = 30;
  Image* dial = AddImage(panel->node(), "dial", {0, 0}, {200, 200}, Color::Hex(0xFFAA00));
  dial->fillMethod = FillMethod::Radial360;
  dial->fillAmount = 0.3f;
  Image* button = AddImage(panel->node(), "button", {0, -300}, {400, 140}, Color::Hex(0x33AAFF));
  button->cornerRadius = 24;
  button->node()->AddComponent<Button>();
  Node* clip = AddImage(root, "clip", {0, 700}, {300, 100}, Color::Hex(0x222222))->node();
  clip->AddComponent<RectMask>();
  Image* clipped = AddImage(clip, "clipped", {120, 0}, {200, 80}, Color::Hex(0xFF3366));
  CanvasGroup* group = panel->node()->AddComponent<CanvasGroup>();

  DrawAndCompare("first frame");
  DrawAndCompare("still");
  DrawAndCompare("still again");
  EXPECT_GE(kept.keptGraphics(), 5u);  // the clipped image is drawn afresh each frame

  bar->fillAmount = 0.8f;
  DrawAndCompare("fill grows");
  button->color = Color::Hex(0xFF0000);
  DrawAndCompare("recoloured");
  GetRect(dial->node())->anchoredPosition = {50, 20};
  DrawAndCompare("moved");
  DrawAndCompare("moved, still");
  group->alpha = 0.5f;
  DrawAndCompare("faded group");
  panel->node()->SetLocalScale({0.9f, 0.9f, 1});
  DrawAndCompare("scaled parent");
  GetRect(clipped->node())->anchoredPosition = {60, 0};
  DrawAndCompare("clipped child moved");
  Press({0, -300 * 0.9f});  // held: the button shrinks while drawn
  DrawAndCompare("pressed");
  Release({0, -300 * 0.9f});
  DrawAndCompare("released");
  for (int i = 0; i < 4; ++i) {  // animating every frame
    dial->fillAmount = 0.1f * static_cast<float>(i + 1);
    DrawAndCompare("animated " + std::to_string(i));
  }
  DrawAndCompare("animation over");

  // A graphic gone: its place is dropped, and one made in its place draws its own picture.
  Destroy(bar->node());
  DrawAndCompare("destroyed");
  const size_t before = kept.keptGraphics();
  DrawAndCompare("destroyed, later");
  EXPECT_LT(kept.keptGraphics(), before + 1);
  Image* again = AddImage(panel->node(), "again", {0, 300}, {600, 60}, Color::Hex(0x4466CC));
  again->cornerRadius = 10;
  DrawAndCompare("new graphic");
  DrawAndCompare("new graphic, still");
  panel->node()->SetActive(false);
  DrawAndCompare("panel hidden");
  panel->node()->SetActive(true);
  DrawAndCompare("panel shown");

  // A library sprite is kept by what its name finds: an edit or another sprite under the name
  // must show.
  auto icon = std::make_shared<VectorSprite>();
  icon->Circle({0, 0}, 1, Color::Hex(0xFFC83D)).Ring({0, 0}, 0.6f, 0.8f, Color::Hex(0xE09A1A));
  SpriteLibrary::Register("ui_retained_test_icon", icon);
  Image* badge = AddImage(root, "badge", {-200, 700}, {120, 120}, Color::White());
  badge->spriteName = "ui_retained_test_icon";
  DrawAndCompare("library sprite");
  DrawAndCompare("library sprite, still");
  icon->Circle({0.4f, 0.4f}, 0.3f, Color::Hex(0x222222));
  DrawAndCompare("library sprite edited");
  auto other = std::make_shared<VectorSprite>();
  other->RoundedRect({-1, -1}, {1, 1}, 0.3f, Color::Hex(0x33AAFF));
  SpriteLibrary::Register("ui_retained_test_icon", other);
  DrawAndCompare("another sprite under the name");
  DrawAndCompare("another sprite, still");
  EXPECT_GE(kept.keptGraphics(), 6u);  // the badge is one of them
}

}  // namespace
}  // namespace tb
