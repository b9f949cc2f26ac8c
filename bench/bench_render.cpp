// Builds and software-renders a battle-sized scene (300 objects: shapes and
// numbers) at 540 x 960, the headless path tests and bots take. Also: the
// developer sandbox's whole frame without raster, 20 rigs posed and drawn,
// a battle's 30 real actors animating and drawn without raster, and level 46's
// world draw list with and without the drawers' kept triangles.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/VectorSprite.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/OrthoCamera.h"
#include "game/content/Assets.h"
#include "game/scenes/ActorGalleryScene.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"

namespace tb {
namespace {

struct Object {
  Mat4 transform;
  Color tint;
  int kind;  // 0 cell, 1 stick man, 2 coin, 3 number
  int value;
};

struct BenchScene {
  Camera2D camera;
  std::vector<Object> objects;
  std::shared_ptr<VectorSprite> cell, stickMan, coin;
  TextStyle numberStyle;

  BenchScene() {
    camera.SetViewport(540, 960);
    camera.orthographicSize = 8;
    cell = std::make_shared<VectorSprite>();
    cell->RoundedRect(
            {-0.9f, -0.7f}, {0.9f, 0.7f}, 0.15f,
            LinearGradient::Vertical({-0.9f, -0.7f}, {0.9f, 0.7f}, Color::Hex(0xC98B52), Color::Hex(0xE8B27A)))
        .RoundedRectOutline({-0.9f, -0.7f}, {0.9f, 0.7f}, 0.15f, Color::Hex(0x6B3F1D), 0.06f);
    stickMan = std::make_shared<VectorSprite>();
    stickMan->Circle({0, 0.55f}, 0.18f, Color::Hex(0x222222))
        .Capsule({0, 0.35f}, {0, -0.05f}, 0.06f, Color::Hex(0x222222))
        .Capsule({0, 0.25f}, {-0.25f, 0.05f}, 0.05f, Color::Hex(0x222222))
        .Capsule({0, 0.25f}, {0.25f, 0.1f}, 0.05f, Color::Hex(0x222222))
        .Capsule({0, -0.05f}, {-0.15f, -0.45f}, 0.055f, Color::Hex(0x222222))
        .Capsule({0, -0.05f}, {0.15f, -0.45f}, 0.055f, Color::Hex(0x222222))
        .Line({0.25f, 0.1f}, {0.45f, 0.5f}, Color::Hex(0xB0B8C0), 0.05f);
    coin = std::make_shared<VectorSprite>();
    coin->Circle({0, 0}, 0.2f, Color::Hex(0xFFC83D)).Ring({0, 0}, 0.13f, 0.17f, Color::Hex(0xE09A1A));
    numberStyle.size = 0.45f;
    numberStyle.outlineWidth = 0.05f;
    numberStyle.shadowOffset = {0.02f, -0.04f};

    Random rng(7);
    for (int i = 0; i < 300; ++i) {
      Object o;
      o.kind = i % 4;
      const Vec3 p{rng.Range(-4.2f, 4.2f), rng.Range(-7.5f, 7.5f), 0};
      o.transform = Mat4::TRS(p, {0, o.kind == 1 && i % 8 == 1 ? 180.0f : 0.0f, rng.Range(-10.0f, 10.0f)}, Vec3::One());
      o.tint = Color::White();
      o.value = rng.Range(1, 2000);
      objects.push_back(o);
    }
  }

  void Build(DrawList& dl) {
    dl.Clear();
    dl.SetView(camera.ViewMatrix());
    Font* font = Font::Get(FontFace::Black);
    for (const Object& o : objects) {
      dl.SetTransform(o.transform);
      switch (o.kind) {
        case 0:
          cell->Draw(dl, Mat4(), o.tint);
          break;
        case 1:
          stickMan->Draw(dl, Mat4(), o.tint);
          break;
        case 2:
          coin->Draw(dl, Mat4(), o.tint);
          break;
        case 3:
          if (font) dl.AddText(*font, std::to_string(o.value), {0, 0}, numberStyle);
          break;
      }
    }
  }
};

void BM_BuildScene300(benchmark::State& state) {
  BenchScene scene;
  DrawList dl;
  for (auto _ : state) {
    scene.Build(dl);
    benchmark::DoNotOptimize(dl.vertices().data());
  }
  state.counters["triangles"] = static_cast<double>(dl.triangleCount());
}
BENCHMARK(BM_BuildScene300)->Unit(benchmark::kMillisecond);

void BM_SoftwareRenderScene300(benchmark::State& state) {
  BenchScene scene;
  auto renderer = Renderer::CreateHeadless(540, 960);
  if (!renderer) {
    state.SkipWithError("no software renderer");
    return;
  }
  DrawList dl;
  for (auto _ : state) {
    scene.Build(dl);
    renderer->Clear();
    renderer->Submit(dl);
    renderer->Present();
  }
  state.counters["triangles"] = static_cast<double>(dl.triangleCount());
}
BENCHMARK(BM_SoftwareRenderScene300)->Unit(benchmark::kMillisecond);

void BM_SubmitOnly300(benchmark::State& state) {
  BenchScene scene;
  auto renderer = Renderer::CreateHeadless(540, 960);
  if (!renderer) {
    state.SkipWithError("no software renderer");
    return;
  }
  DrawList dl;
  scene.Build(dl);
  for (auto _ : state) {
    renderer->Clear();
    renderer->Submit(dl);
    renderer->Present();
  }
}
BENCHMARK(BM_SubmitOnly300)->Unit(benchmark::kMillisecond);

// One frame of the sandbox as the app runs it, minus the raster: every
// component's update, physics, the world draw list and the UI draw list.
void BM_SandboxFrameNoRaster(benchmark::State& state) {
  Engine::Reset();
  Screen::SetSize(540, 960);
  RegisterGameScenes();
  if (!SceneManager::LoadSceneNow("Sandbox")) {
    state.SkipWithError("no Sandbox scene");
    return;
  }
  Scene* scene = SceneManager::active();
  RenderWorld& world = scene->Service<RenderWorld>();
  world.camera.SetViewport(540, 960);
  UiDrawListSink ui;
  for (int i = 0; i < 60; ++i) Engine::Frame(1.0f / 60);  // glyphs cached, show under way
  size_t triangles = 0;
  for (auto _ : state) {
    Engine::Frame(1.0f / 60);
    world.Build(*scene);
    ui.Reset();
    DrawUi(ui);
    triangles = world.list.triangleCount() + ui.list.triangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  Engine::Reset();
}
BENCHMARK(BM_SandboxFrameNoRaster)->Unit(benchmark::kMillisecond);

// Twenty stick men advanced, posed and turned into outlined vector art.
void BM_PoseAndDraw20Rigs(benchmark::State& state) {
  std::string error;
  auto rig = LoadSkeletonData(std::string(TB_SOURCE_DIR) + "/assets/rigs/stickman.json", &error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  const char* anims[] = {"idle", "run", "attack", "hit"};
  const char* skins[] = {"sword", "axe", "hammer", "base"};
  std::vector<Skeleton> rigs;
  rigs.reserve(20);
  for (int i = 0; i < 20; ++i) {
    Skeleton& s = rigs.emplace_back(rig);
    s.SetSkin(skins[i % 4]);
    s.SetAnimation(anims[i % 4], true);
    s.rootTransform = Affine2::TRS({-4 + (i % 5) * 2.0f, -6 + (i / 5) * 3.5f}, 0, {0.6f, 0.6f});
    s.Update(i * 0.05f);
  }
  Camera2D camera;
  camera.SetViewport(540, 960);
  camera.orthographicSize = 8;
  DrawList dl;
  for (auto _ : state) {
    dl.Clear();
    dl.SetView(camera.ViewMatrix());
    for (Skeleton& s : rigs) {
      s.Update(1.0f / 60);
      DrawSkeleton(dl, s);
    }
    benchmark::DoNotOptimize(dl.vertices().data());
  }
  state.counters["triangles"] = static_cast<double>(dl.triangleCount());
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_PoseAndDraw20Rigs)->Unit(benchmark::kMicrosecond);

// A full battle: the hero and 29 occupants of mixed kinds copied from the
// battle's own templates into a 5 x 6 tower, every rig animating. One frame is
// every component's update (rigs advanced and posed, tweens, particles) and the
// world draw list; no raster. Goal: under 2 ms.
void BM_Battle30ActorsNoRaster(benchmark::State& state) {
  Engine::Reset();
  Random::SetRunSeed(5);
  Screen::SetSize(540, 960);
  SceneManager::Register("BenchBattle", [](Scene&) {});
  if (!SceneManager::LoadSceneNow("BenchBattle")) {
    state.SkipWithError("no scene");
    return;
  }
  Scene* scene = SceneManager::active();
  std::vector<std::string> errors;
  ChallengeLevelManager* b = BuildBattleCast(errors);
  if (!errors.empty()) {
    state.SkipWithError(errors.front().c_str());
    Engine::Reset();
    return;
  }
  constexpr float kCell = 1.425f;
  int cell = 0;
  auto place = [&](const auto& templ) {
    auto* a = Instantiate(templ, nullptr);
    a->node()->SetPosition({(cell % 5 - 2.0f) * kCell, (cell / 5 - 3.0f) * kCell, 0});
    ++cell;
    return a;
  };
  place(*b->playerTemplate)->SetUp(30, 30);
  const int weapons[] = {0, 1, 2, 3, 4, 5, 6, 8};
  for (int i = 0; i < 8; ++i) {
    auto* s = dynamic_cast<StickChallenge*>(place(*b->stickTemplate));
    if (!s) break;
    s->Setup(5 + i, weapons[i]);
    // Half of them fight on a loop, so both the idles and the attacks are posed.
    if (i % 2 && AttackAnimManager::Exists())
      ActorServices::SetAnimation(s->enemySkeleton.get(),
                                  AttackAnimManager::instance->GetAttackAnimData(s->weaponData, 0).anim, true);
  }
  for (int i = 0; i < 6; ++i) place(*b->monsterTemplates[i % 3])->Setup(10 + i, i % 3);
  for (int i = 0; i < 2; ++i) {
    place(*b->girlTemplate)->Setup(0, 0);
    place(*b->treasureTemplate)->Setup(40, 0);
    place(*b->diamondTemplate)->Setup(0, 0);
    place(*b->weaponTemplate)->Setup(10, 1 + i);
    place(*b->weaponAdTemplate)->Setup(20, 6 + i);
    place(*b->obsTemplate)->Setup(5, 0);
  }
  place(*b->stickSkinTemplate)->Setup(15, 1);
  place(*b->divObsTemplate)->Setup(2, 0);
  place(*b->itemTemplate)->Setup(2, 0);
  if (OrthoCamera* cam = OrthoCamera::Main()) cam->orthographicSize = 6;
  RenderWorld& world = scene->Service<RenderWorld>();
  world.camera.SetViewport(540, 960);
  for (int i = 0; i < 60; ++i) Engine::Frame(1.0f / 60);  // glyphs cached, equip dances over
  size_t triangles = 0;
  for (auto _ : state) {
    Engine::Frame(1.0f / 60);
    world.Build(*scene);
    triangles = world.list.triangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["actors"] = cell;
  state.counters["triangles"] = static_cast<double>(triangles);
  Random::ClearRunSeed();
  Engine::Reset();
}
BENCHMARK(BM_Battle30ActorsNoRaster)->Unit(benchmark::kMillisecond);

// Memory the scene's drawers keep for their last frame's triangles.
size_t KeptBytes(Node* n) {
  size_t bytes = 0;
  for (const auto& c : n->components()) {
    if (auto* s = dynamic_cast<SpriteRenderer*>(c.get())) bytes += s->retained().bytes();
    if (auto* s = dynamic_cast<ShapeRenderer*>(c.get())) bytes += s->retained().bytes();
  }
  for (size_t i = 0; i < n->childCount(); ++i) bytes += KeptBytes(n->child(i));
  return bytes;
}

// Level 46 after its intro, waiting for a tap: only the world draw list is timed (the frame's
// updates run outside the clock). Arg 0: every shape tessellated afresh; 1: drawers whose
// sprite, transform and tint held still replay last frame's triangles; 2: the same with the
// rigs' round shapes tessellated too, not stamped.
void BM_Level46WorldDraw(benchmark::State& state) {
  std::vector<std::string> errors;
  if (!LoadGameContent(errors)) {
    state.SkipWithError("content did not load");
    return;
  }
  Engine::Reset();
  tween::Clear();
  Application::Reset();
  SettingsStore::SetCurrent(SettingsStore::InMemory());
  BattleLaunch& launch = BattleLaunch::Get();
  launch = {};
  launch.active = true;
  launch.mainGame = true;
  launch.level = 45;
  RegisterGameScenes();
  Screen::SetSize(540, 960);
  SceneManager::LoadSceneNow("Battle");
  RetainedDraw::SetEnabled(state.range(0) >= 1);
  Scene* scene = SceneManager::active();
  RenderWorld& world = scene->Service<RenderWorld>();
  world.camera.SetViewport(540, 960);
  world.list.AllowDiscStamps(state.range(0) != 2);
  for (int i = 0; i < 240; ++i) {
    Engine::Frame(1.0f / 60);
    world.Build(*scene);
  }
  size_t triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Engine::Frame(1.0f / 60);
    state.ResumeTiming();
    world.Build(*scene);
    triangles = world.list.triangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  size_t kept = 0;
  for (size_t i = 0; i < scene->rootCount(); ++i) kept += KeptBytes(scene->root(i));
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["kept_KiB"] = static_cast<double>(kept) / 1024.0;
  RetainedDraw::SetEnabled(true);
  Engine::Reset();
}
BENCHMARK(BM_Level46WorldDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tb
