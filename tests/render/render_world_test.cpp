/*
 * Drives scene nodes carrying shape, text and particle components through the render world into a
 * 100 x 100 headless renderer, then judges the result mostly by reading pixels back. Each test
 * starts from an empty scene loaded by the fixture, builds nodes in it, and calls Render before
 * sampling. Label boxes are instead compared with a direct font measurement, and particle lifetime
 * is checked by stepping engine frames. The engine is global state, so it is reset both before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"

namespace tb {
namespace {

class RenderWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    // The scene's builder does nothing, so a test draws only the nodes it creates itself.
    SceneManager::Register("RenderWorldTest", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("RenderWorldTest"));
    scene = SceneManager::active();
    renderer = Renderer::CreateHeadless(100, 100);
    world = &scene->Service<RenderWorld>();
    world->camera.orthographicSize = 5;  // 10 px per unit
    world->camera.backgroundColor = Color::Black();
  }
  void TearDown() override { Engine::Reset(); }

  // A square 2 units wide centred on its node. The shape is white so that the tint alone decides
  // the colour read back.
  ShapeRenderer* Square(const char* name, Vec3 pos, Color c, Node* parent = nullptr) {
    Node* n = CreateNode(name, parent);
    n->SetLocalPosition(pos);
    auto* r = n->AddComponent<ShapeRenderer>();
    r->shape.Rect({-1, -1}, {1, 1}, Color::White());
    r->color = c;
    return r;
  }
  // Reads the last rendered frame, so call it after Render. The parameter hides the member of the
  // same name, hence this->world.
  Color Pixel(Vec2 world) {
    const Vec2 s = this->world->camera.WorldToScreen(world);
    return renderer->ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  // Borrowed from the engine: neither pointer may be used after Engine::Reset.
  Scene* scene = nullptr;
  RenderWorld* world = nullptr;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderWorldTest, DrawsActiveRenderersInSortOrderWithWorldTransforms) {
  const Color red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
  ShapeRenderer* a = Square("a", {0, 0, 0}, red);
  ShapeRenderer* b = Square("b", {0.5f, 0, 0}, green);  // later in hierarchy: on top at equal keys
  Node* parent = CreateNode("parent");
  parent->SetLocalPosition({3, 3, 0});
  parent->SetLocalScale({0.5f, 0.5f, 1});
  Square("child", {0, 0, 0}, blue, parent);
  world->Render(*scene, *renderer);
  // a spans x from -1 to 1 and b from -0.5 to 1.5, so 0.2 lies in both while -0.8 lies in a alone.
  EXPECT_EQ(Pixel({0.2f, 0}), green);
  EXPECT_EQ(Pixel({-0.8f, 0}), red);
  EXPECT_EQ(Pixel({3, 3}), blue);
  // Halved, the child covers x from 2.5 to 3.5; at full size it would reach 4 and colour this
  // point.
  EXPECT_EQ(Pixel({3.8f, 3}), Color::Black()) << "child drawn at its parent's scale";

  a->orderInLayer = 1;  // now above b
  world->Render(*scene, *renderer);
  EXPECT_EQ(Pixel({0.2f, 0}), red);
  a->orderInLayer = 0;
  b->node()->SetLocalPosition({0.5f, 0, 5});  // farther away: drawn first
  world->Render(*scene, *renderer);
  EXPECT_EQ(Pixel({0.2f, 0}), red);

  parent->SetActive(false);
  b->SetEnabled(false);
  world->Render(*scene, *renderer);
  // The child goes with its inactive parent and b is disabled, which leaves only a.
  EXPECT_EQ(world->drawnLastFrame(), 1u);
  EXPECT_EQ(Pixel({3, 3}), Color::Black());
}

TEST_F(RenderWorldTest, TextOverAMirroredActorStillReadsForward) {
  Node* actor = CreateNode("actor");
  actor->SetLocalEulerAngles({0, 180, 0});  // facing left
  Node* label = CreateNode("strength", actor);
  label->SetLocalPosition({0, 2, 0});
  auto* t = label->AddComponent<TextRenderer>();
  t->text = "15";
  const Mat4 m = t->DrawTransform();
  EXPECT_GT(m.at(0, 0), 0) << "not mirrored";
  EXPECT_NEAR(m.Translation().y, 2, 1e-5);
  t->style.size = 2;
  world->Render(*scene, *renderer);
  int lit = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (renderer->ReadPixel(x, y).r > 0.5f) ++lit;
  EXPECT_GT(lit, 30);
}

// A label's box is measured once and kept, so it must follow every edit of what it shows.
TEST_F(RenderWorldTest, ALabelsBoxFollowsItsTextStyleAndFace) {
  auto* t = CreateNode("strength")->AddComponent<TextRenderer>();
  auto fresh = [&] {
    Font* font = Font::Get(t->face);
    return font ? font->Bounds(t->text, {0, 0}, t->style) : Bounds2D{};
  };
  struct Edit {
    const char* what;
    void (*apply)(TextRenderer&);
  };
  // The edits pile up on one label, and its box is read after each, so a box kept from the step
  // before would show as a mismatch.
  const Edit edits[] = {
      {"a number", [](TextRenderer& r) { r.text = "9"; }},
      {"a longer one", [](TextRenderer& r) { r.text = "156"; }},
      {"bigger", [](TextRenderer& r) { r.style.size = 2; }},
      {"an outline", [](TextRenderer& r) { r.style.outlineWidth = 0.2f; }},
      {"another face", [](TextRenderer& r) { r.face = FontFace::Rounded; }},
      {"left-aligned", [](TextRenderer& r) { r.style.align = TextAlign::Left; }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    e.apply(*t);
    const Bounds2D want = fresh(), got = t->LocalBounds();
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    // With no font, both boxes could be empty and still agree; this rules that out.
    EXPECT_GT(got.size().x, 0);
  }
}

TEST_F(RenderWorldTest, ParticleSystemFollowsItsNodeAndTime) {
  Node* n = CreateNode("sparks");
  n->SetLocalPosition({2, 1, 0});
  auto* ps = n->AddComponent<ParticleSystem>();
  ps->settings.burstCount = 12;
  // Without speed or gravity the burst stays on its node, and constant alpha keeps it unfaded for
  // the pixel check.
  ps->settings.speedMin = ps->settings.speedMax = 0;
  ps->settings.gravity = {0, 0};
  ps->settings.sizeMin = ps->settings.sizeMax = 0.5f;
  ps->settings.alphaOverLife = Curve::Constant(1);
  ps->seed = 5;
  ps->Play();
  // Play emits the burst itself; no frame has run yet.
  EXPECT_EQ(ps->particleCount(), 12u);
  world->Render(*scene, *renderer);
  EXPECT_EQ(Pixel({2, 1}), Color::White());
  // 90 frames of 1/60 s make 1.5 s, enough for the burst to die out.
  for (int i = 0; i < 90; ++i) Engine::Frame(1.0f / 60.0f);
  EXPECT_FALSE(ps->isAlive());
}

}  // namespace
}  // namespace tb
