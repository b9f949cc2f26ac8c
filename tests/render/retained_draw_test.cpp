#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer2D.h"
#include "tests/render/ExpectSameList.h"

namespace tb {
namespace {

// Turns the fringe off for everything drawn after it, as a skeleton's hidden fills do.
class FringeSwitch : public Renderer2D {
  TB_COMPONENT(FringeSwitch)
 public:
  bool fringe = true;
  void Draw(DrawList& list) override { list.SetFringe(fringe); }
};

class RetainedDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("RetainedDrawTest", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("RetainedDrawTest"));
    scene = SceneManager::active();
    world = &scene->Service<RenderWorld>();
    world->camera.SetViewport(300, 500);
    world->camera.orthographicSize = 5;  // 50 px per unit
  }
  void TearDown() override {
    RetainedDraw::SetEnabled(true);
    Engine::Reset();
  }

  // The list as drawing everything afresh makes it (the world's list is rebuilt: copy it first).
  DrawList Fresh() {
    RetainedDraw::SetEnabled(false);
    world->Build(*scene);
    RetainedDraw::SetEnabled(true);
    return world->list;
  }

  Node* At(const char* name, Vec3 pos) {
    Node* n = CreateNode(name);
    n->SetLocalPosition(pos);
    return n;
  }

  Scene* scene = nullptr;
  RenderWorld* world = nullptr;
};

std::shared_ptr<VectorSprite> Badge() {
  auto s = std::make_shared<VectorSprite>();
  s->Circle({0, 0}, 0.4f, Color::Hex(0xFFC83D))
      .Ring({0, 0}, 0.25f, 0.32f, Color::Hex(0xE09A1A))
      .Capsule({-0.3f, -0.5f}, {0.3f, -0.45f}, 0.05f, Color::Hex(0x222222))
      .RoundedRectOutline({-0.5f, -0.6f}, {0.5f, 0.6f}, 0.1f, Color::Hex(0x6B3F1D), 0.04f);
  return s;
}

TEST_F(RetainedDrawTest, ReplayedFramesMatchDrawingAfresh) {
  struct Case {
    const char* name;
    std::function<void()> change;  // between the kept frame and the checked one
    int freshDrawers;              // how many must tessellate again for it
  };
  auto badge = Badge();
  auto child = std::make_shared<VectorSprite>();
  child->Pie({0, 0}, 0.2f, 10, 200, Color::Hex(0x2E86DE));
  auto nested = std::make_shared<VectorSprite>();
  nested->Rect({-0.3f, -0.3f}, {0.3f, 0.3f}, Color::Hex(0x55AA55))
      .Sprite(child, Mat4::TRS({0.1f, 0, 0}, {}, {1, 1, 1}));

  // Drawing order: a backdrop in a layer of its own, a cell that notes an occluder, the switch, two drawers of one
  // sprite, a flipped one, a nested one, a bar.
  ShapeRenderer* backdrop = At("backdrop", {0, 0, 0})->AddComponent<ShapeRenderer>();
  backdrop->shape.Rect({-3, -5}, {3, 5},
                       LinearGradient::Vertical({-3, -5}, {3, 5}, Color::Hex(0x7EC8F0), Color::White()));
  backdrop->sortingLayer = -1;
  ShapeRenderer* cell = At("cell", {-1, 2, 0})->AddComponent<ShapeRenderer>();
  cell->shape.RoundedRect({-0.8f, -0.6f}, {0.8f, 0.6f}, 0.12f, Color::Hex(0xC98B52))
      .Rect({-0.5f, -0.4f}, {0.5f, 0.4f}, Color::Hex(0xE8B27A));
  FringeSwitch* fringe = At("switch", {0, 0, 0})->AddComponent<FringeSwitch>();
  SpriteRenderer* a = At("a", {1, 1, 0})->AddComponent<SpriteRenderer>();
  SpriteRenderer* b = At("b", {-1, -1, 0})->AddComponent<SpriteRenderer>();
  a->sprite = b->sprite = badge;
  SpriteRenderer* flipped = At("flipped", {1.5f, -2, 0})->AddComponent<SpriteRenderer>();
  flipped->sprite = badge;
  flipped->flipX = true;
  SpriteRenderer* nest = At("nested", {-1.5f, -3, 0})->AddComponent<SpriteRenderer>();
  nest->sprite = nested;
  ShapeRenderer* bar = At("bar", {0, 3.5f, 0})->AddComponent<ShapeRenderer>();
  bar->shape.Rect({-1, -0.1f}, {1, 0.1f}, Color::Hex(0x3CB371));
  bar->sortingLayer = 2;  // a command of its own

  const Case cases[] = {
      {"unchanged", [] {}, 0},
      {"moved a fraction of a pixel",
       [&] {
         a->node()->SetLocalPosition({1.0013f, 1, 0});
       },
       1},
      {"tint changed", [&] { b->color = Color(1, 0.5f, 0.5f, 0.8f); }, 1},
      {"shape edited",
       [&] {
         bar->shape.Clear();
         bar->shape.Rect({-1, -0.1f}, {0.4f, 0.1f}, Color::Hex(0x3CB371));
       },
       1},
      {"fringe off", [&] { fringe->fringe = false; }, 5},
      {"shared sprite edited",
       [&] {
         badge->Circle({0, 0}, 0.1f, Color::White());
       },
       3},
      {"nested sprite edited",
       [&] {
         child->Circle({0, 0}, 0.05f, Color::Black());
       },
       1},
      {"flip changed", [&] { flipped->flipY = true; }, 1},
      {"earlier command gone", [&] { backdrop->SetEnabled(false); }, 0},
      {"occluder moved",
       [&] {
         backdrop->SetEnabled(true);
         cell->node()->SetLocalPosition({-1, 2.5f, 0});
       },
       1},
  };
  auto replays = [&] {
    size_t n = 0;
    for (const SpriteRenderer* s : {a, b, flipped, nest}) n += s->retained().replays();
    for (const ShapeRenderer* s : {backdrop, cell, bar}) n += s->retained().replays();
    return n;
  };
  const size_t drawers = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world->Build(*scene);  // records
    world->Build(*scene);  // replays
    DrawList kept = world->list;
    ExpectSameList(kept, Fresh(), "held still");
    c.change();
    const size_t before = replays();
    world->Build(*scene);
    kept = world->list;
    ExpectSameList(kept, Fresh(), "changed frame");
    const size_t enabledDrawers = backdrop->enabled() ? drawers : drawers - 1;
    EXPECT_EQ(replays() - before, enabledDrawers - c.freshDrawers);
    world->Build(*scene);
    kept = world->list;
    ExpectSameList(kept, Fresh(), "frame after");
  }
  EXPECT_FALSE(world->list.occluders().empty());
}

// Inputs that change every frame stop the copying; holding still brings it back.
TEST(RetainedDraw, StopsRecordingAfterTwoMissesAndResumesWhenStill) {
  DrawList dl;
  auto sprite = Badge();
  RetainedDraw r;
  auto frame = [&](float x) {
    dl.Clear();
    dl.SetTransform(Mat4::TRS({x, 0, 0}, {}, {30, 30, 1}));
    r.Draw(dl, sprite.get(), sprite->version(), 0, [&] { sprite->Draw(dl); });
  };
  frame(10);
  EXPECT_TRUE(r.kept());
  const size_t bytes = r.bytes();
  EXPECT_GT(bytes, 0u);
  frame(10);
  EXPECT_EQ(r.replays(), 1u);
  frame(11);  // one miss: keeps the new picture
  EXPECT_TRUE(r.kept());
  for (float x = 12; x < 20; ++x) {
    frame(x);
    EXPECT_FALSE(r.kept());
    EXPECT_EQ(r.bytes(), 0u);
  }
  frame(19);  // still again
  EXPECT_TRUE(r.kept());
  frame(19);
  EXPECT_EQ(r.replays(), 2u);
  EXPECT_EQ(r.bytes(), bytes);

  RetainedDraw copy = r;  // an instance of a template keeps nothing of the original
  EXPECT_FALSE(copy.kept());
  EXPECT_EQ(copy.bytes(), 0u);
}

// What a replay could not give back is drawn afresh each time, never replayed.
TEST(RetainedDraw, RefusesTexturedOrStateChangingDraws) {
  Image img(4, 4);
  const std::function<void(DrawList&)> draws[] = {
      [&](DrawList& dl) {
        dl.AddImage(&img, {0, 0}, {1, 1});
      },
      [&](DrawList& dl) {
        dl.AddRect({0, 0}, {1, 1}, Color::White());
        dl.SetSortKey({3, 0, 0});
        dl.AddRect({0, 0}, {1, 1}, Color::White());
      },
      [&](DrawList& dl) { dl.SetTint(Color(1, 0, 0, 1)); },
  };
  for (const auto& draw : draws) {
    DrawList dl, want;
    RetainedDraw r;
    int calls = 0;
    for (int i = 0; i < 3; ++i) {
      dl.Clear();
      dl.SetTransform(Mat4::TRS({5, 5, 0}, {}, {20, 20, 1}));
      r.Draw(dl, &img, 1, 0, [&] {
        ++calls;
        draw(dl);
      });
      EXPECT_FALSE(r.kept());
    }
    EXPECT_EQ(calls, 3);
    want.SetTransform(Mat4::TRS({5, 5, 0}, {}, {20, 20, 1}));
    draw(want);
    ExpectSameList(dl, want, "refused");
  }
}

TEST(VectorSprite, VersionChangesWithEveryEditAndMovesAway) {
  VectorSprite s;
  const uint64_t v0 = s.version();
  s.Rect({0, 0}, {1, 1}, Color::White());
  const uint64_t v1 = s.version();
  EXPECT_NE(v1, v0);
  VectorSprite copy = s;
  EXPECT_EQ(copy.version(), v1);  // same shapes, same version
  copy.Circle({0, 0}, 1, Color::White());
  EXPECT_NE(copy.version(), v1);
  EXPECT_EQ(s.version(), v1);
  VectorSprite moved = std::move(s);
  EXPECT_EQ(moved.version(), v1);
  EXPECT_NE(s.version(), v1);  // emptied, so a drawer of it must not replay the old picture
  EXPECT_TRUE(s.empty());
  s.Clear();
  EXPECT_NE(s.version(), v1);
}

}  // namespace
}  // namespace tb
