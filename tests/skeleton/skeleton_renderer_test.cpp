#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/VectorBake.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"

namespace tb {
namespace {

constexpr Color kBackground = Color::Black();
constexpr Color kSkin = Color::Hex(0x3FA9F5);
constexpr Color kLine = Color::Hex(0x1B2230);

bool Near(Color a, Color b, float tol = 3.0f / 255) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// The stickman in its setup pose, standing at the origin, 75 px per unit.
class SkeletonRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("SkeletonRendererTest", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("SkeletonRendererTest"));
    scene = SceneManager::active();
    std::string error;
    data = LoadSkeletonData(std::string(TB_SOURCE_DIR) + "/assets/rigs/stickman.json", &error);
    ASSERT_TRUE(data) << error;
    renderer = Renderer::CreateHeadless(300, 300);
    world = &scene->Service<RenderWorld>();
    world->camera.orthographicSize = 2;
    world->camera.position = {0, 1.6f};
    world->camera.backgroundColor = kBackground;

    Node* n = CreateNode("rig");
    anim = n->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(data);
    rig = n->AddComponent<SkeletonRenderer>();
  }
  void TearDown() override { Engine::Reset(); }

  Color Pixel(Vec2 p) {
    const Vec2 s = world->camera.WorldToScreen(p);
    return renderer->ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  void Render() { world->Render(*scene, *renderer); }
  Vec2 BoneAt(const char* name) const {
    return anim->skeleton()->bone(anim->skeleton()->FindBone(name)).world.Translation();
  }
  // A point inside the front thigh, just above the knee: inside the shin's outline ring
  // but outside its fill, so a seam at the knee would show there.
  Vec2 AboveKnee() const {
    const Affine2& thigh = anim->skeleton()->bone(anim->skeleton()->FindBone("thighF")).world;
    const Vec2 dir = Vec2{thigh.a, thigh.c}.Normalized();
    return BoneAt("shinF") - dir * 0.15f;
  }

  Scene* scene = nullptr;
  RenderWorld* world = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<const SkeletonData> data;
  SkeletonAnimation* anim = nullptr;
  SkeletonRenderer* rig = nullptr;
};

TEST_F(SkeletonRendererTest, DrawsEveryVisibleSlotWithFillAndOutline) {
  DrawList list;
  const int withoutWeapon = DrawSkeleton(list, *anim->skeleton());
  EXPECT_EQ(withoutWeapon, 10);  // the hand slot has nothing in the default skin
  EXPECT_GT(list.triangleCount(), 100u);
  anim->SetSkin("sword");
  list.Clear();
  EXPECT_EQ(DrawSkeleton(list, *anim->skeleton()), 11);

  Render();
  EXPECT_TRUE(Near(Pixel(BoneAt("body") + Vec2{0, 0.6f}), kSkin)) << "torso filled";
  EXPECT_TRUE(Near(Pixel(BoneAt("body") + Vec2{0.2f, 0.1f}), kLine)) << "torso edge outlined";
  EXPECT_TRUE(Near(Pixel({1.5f, 1.5f}), kBackground)) << "nothing beside the rig";
  EXPECT_TRUE(Near(Pixel(AboveKnee()), kSkin)) << "no seam where the shin meets the thigh";

  // Unjoined segments each carry their whole outline: the seam is what the join avoids.
  rig->options.joinLimbOutlines = false;
  Render();
  EXPECT_TRUE(Near(Pixel(AboveKnee()), kLine));
}

// A fill lying on its own opaque outline wide enough to hide its edge goes without a fringe;
// thin or see-through outlines keep it, so the edge never shows the background.
TEST_F(SkeletonRendererTest, FillsHiddenByTheirOutlineDropTheirFringe) {
  struct Case {
    const char* what;
    float outlineScale;
    float tintAlpha;
    bool fewer;
  };
  const Case cases[] = {{"wide opaque outlines", 1, 1, true},
                        {"outlines under a pixel", 0.05f, 1, false},
                        {"a see-through rig", 1, 0.5f, false}};
  for (const Case& c : cases) {
    SkeletonDrawOptions o;
    o.outlineScale = c.outlineScale;
    DrawList every, plain;
    for (DrawList* l : {&every, &plain}) {
      l->SetView(world->camera.ViewMatrix());
      l->SetTint(Color(1, 1, 1, c.tintAlpha));
      o.dropHiddenFringes = l == &plain;
      DrawSkeleton(*l, *anim->skeleton(), o);
    }
    EXPECT_EQ(plain.triangleCount() < every.triangleCount(), c.fewer) << c.what;
    if (c.fewer) {
      EXPECT_LT(plain.triangleCount(), every.triangleCount() * 4 / 5) << c.what;
    }
  }
  // Drawn, the rig keeps its colours and its knee without a seam.
  Render();
  EXPECT_TRUE(Near(Pixel(BoneAt("body") + Vec2{0, 0.6f}), kSkin));
  EXPECT_TRUE(Near(Pixel(BoneAt("body") + Vec2{0.2f, 0.1f}), kLine));
  EXPECT_TRUE(Near(Pixel(AboveKnee()), kSkin));
}

TEST_F(SkeletonRendererTest, FollowsTheNodeAndAppliesSwapsOverlayAndTint) {
  const Vec2 torso = BoneAt("body") + Vec2{0, 0.6f};
  anim->node()->SetPosition({1, 0, 0});  // moved after the last pose: the drawing still follows
  Render();
  EXPECT_TRUE(Near(Pixel(torso), kBackground));
  EXPECT_TRUE(Near(Pixel(torso + Vec2{1, 0}), kSkin));

  const Color red = Color::Hex(0xFF5A5F);
  rig->options.colorSwaps = {{kSkin, red}};
  Render();
  EXPECT_TRUE(Near(Pixel(torso + Vec2{1, 0}), red));

  rig->options.overlay = Color(1, 1, 1, 1);  // a full flash whitens fills, not outlines
  Render();
  EXPECT_TRUE(Near(Pixel(torso + Vec2{1, 0}), Color::White()));
  EXPECT_TRUE(Near(Pixel(BoneAt("body") + Vec2{1.2f, 0.1f}), kLine));

  rig->options.overlay = Color::Clear();
  rig->options.colorSwaps.clear();
  rig->color = Color(1, 0, 0);
  Render();
  EXPECT_TRUE(Near(Pixel(torso + Vec2{1, 0}), kSkin * Color(1, 0, 0)));
}

// Out of the limb chains, a rig's parts (its head and sword: the torso leads a leg's chain) go
// out as pictures from one image once their colours have held; while they change (a flash) or
// the rig fades, its shapes are drawn.
TEST_F(SkeletonRendererTest, LoneAttachmentsGoOutAsPicturesWhileTheirColoursHold) {
  anim->SetSkin("sword");
  world->camera.orthographicSize = 8;  // about a battle's size: 19 px a unit
  VectorBake::Clear();
  SkeletonBakes bakes;
  DrawList list;
  SkeletonDrawOptions o;
  const Color red = Color::Hex(0xFF5A5F);
  struct Step {
    const char* what;
    int frames;
    float overlay;
    float alpha;
    bool team;
    size_t pictures;     // in the step's last frame
    size_t newPictures;  // made during the step
  };
  const Step steps[] = {
      {"the first half second", 30, 0, 1, false, 0, 0},
      {"colours held, and a frame on", 2, 0, 1, false, 2, 2},
      {"a flash", 1, 0.3f, 1, false, 0, 0},
      {"the flash goes on", 1, 0.6f, 1, false, 0, 0},
      {"over: one frame drawn", 1, 0, 1, false, 0, 0},
      {"the kept pictures again", 1, 0, 1, false, 2, 0},
      {"fading", 2, 0, 0.5f, false, 0, 0},
      {"team colours, while they settle: the sword keeps its own", 30, 0, 1, true, 1, 0},
      {"team colours held, and a frame on", 2, 0, 1, true, 2, 1},
  };
  size_t tessellated = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    o.overlay = Color(1, 1, 1, st.overlay);
    o.colorSwaps.clear();
    if (st.team) o.colorSwaps = {{kSkin, red}};
    const size_t before = VectorBake::count();
    for (int frame = 0; frame < st.frames; ++frame) {
      list.Clear();
      list.SetView(world->camera.ViewMatrix());
      list.AllowDiscStamps(true);
      list.SetTint(Color(1, 1, 1, st.alpha));
      DrawSkeleton(list, *anim->skeleton(), o, &bakes);
    }
    size_t quads = 0;
    std::vector<const Image*> images;
    for (const DrawCommand& c : list.commands()) {
      if (!c.texture || c.texture == PlainTexture()) continue;
      quads += c.indexCount / 6;
      if (std::find(images.begin(), images.end(), c.texture) == images.end()) images.push_back(c.texture);
    }
    EXPECT_EQ(quads, st.pictures);
    if (quads > 0) {
      EXPECT_EQ(images.size(), 1u);
    }
    if (quads == 2) {
      EXPECT_LT(list.triangleCount(), tessellated * 3 / 4);
    } else if (quads == 0) {
      tessellated = std::max(tessellated, list.triangleCount());
    }
    EXPECT_EQ(VectorBake::count(), before + st.newPictures);
  }
  VectorBake::Clear();
}

TEST_F(SkeletonRendererTest, NumbersOnAHigherLayerStayInFrontOfTheRig) {
  Node* number = CreateNode("number");
  number->SetPosition({BoneAt("body").x, BoneAt("body").y + 0.6f, 0});
  auto* text = number->AddComponent<TextRenderer>();
  text->text = "8";
  text->style.size = 1.2f;
  text->color = Color(1, 1, 0);
  rig->sortingLayer = 1;
  text->sortingLayer = 2;
  Render();
  int yellow = 0;
  for (float dy = -0.3f; dy <= 0.3f; dy += 0.02f)
    if (Near(Pixel(number->position().xy() + Vec2{0, dy}), Color(1, 1, 0), 0.05f)) ++yellow;
  EXPECT_GT(yellow, 5);

  text->sortingLayer = 0;  // now behind the rig: the torso covers the stroke of the 8
  Render();
  EXPECT_TRUE(Near(Pixel(number->position().xy()), kSkin));
}

TEST_F(SkeletonRendererTest, EmptySlotsAndMissingRigsDrawNothing) {
  std::string error;
  auto empty = ParseSkeletonData(nlohmann::json::parse(R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "hand", "bone": "root"}],
      "skins": {"default": {}}})"),
                                 &error);
  ASSERT_TRUE(empty) << error;
  Skeleton skeleton(empty);
  DrawList list;
  EXPECT_EQ(DrawSkeleton(list, skeleton), 0);
  EXPECT_EQ(list.triangleCount(), 0u);

  Node* bare = CreateNode("bare");
  auto* r = bare->AddComponent<SkeletonRenderer>();
  list.Clear();
  r->Draw(list);
  EXPECT_EQ(r->drawnSlots(), 0);
  EXPECT_EQ(list.triangleCount(), 0u);

  anim->SetSkeletonData(empty);
  Render();
  EXPECT_EQ(rig->drawnSlots(), 0);
  EXPECT_TRUE(Near(Pixel(BoneAt("root")), kBackground));
}

}  // namespace
}  // namespace tb
