// A whole battle simulated headless: build, intro, every encounter, outcome.
// Reports how many times faster than real time the largest shipped level runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvents.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"

namespace {

int LargestMainLevel() {
  const auto& levels = tb::Content().mainLevels;
  int best = 0;
  size_t bestSize = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    const size_t size =
        static_cast<size_t>(levels[i].xNumFloor * levels[i].yNumFloor) * 100 + levels[i].allEnemies.size();
    if (size > bestSize) bestSize = size, best = static_cast<int>(i);
  }
  return best;
}

void BM_WholeLevelHeadless(benchmark::State& state) {
  std::vector<std::string> errors;
  if (!tb::LoadGameContent(errors)) {
    state.SkipWithError("content did not load");
    return;
  }
  const int level = LargestMainLevel();
  double gameSeconds = 0, wallSeconds = 0, setupSeconds = 0;
  for (auto _ : state) {
    tb::Engine::Reset();
    tb::tween::Clear();
    tb::Application::Reset();
    tb::SettingsStore::SetCurrent(tb::SettingsStore::InMemory());
    auto& launch = tb::BattleLaunch::Get();
    launch = {};
    launch.active = true;
    launch.mainGame = true;
    launch.level = level;
    launch.autoplay = true;
    launch.quitAfterOutcome = true;
    tb::RegisterGameScenes();
    // Taps travel the same input path as in the game.
    tb::Engine::hooks().beginFrame = [] {
      tb::Input::BeginFrame();
      tb::UiEvents::Process();
    };
    const auto t0 = std::chrono::steady_clock::now();
    tb::SceneManager::LoadSceneNow(tb::FirstSceneName());
    for (int i = 0; i < 3; ++i) tb::Engine::Frame(1.0f / 60.0f);
    setupSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int frames = 3;
    while (!tb::Application::quitRequested() && frames < 60 * 600) {
      tb::Engine::Frame(1.0f / 60.0f);
      ++frames;
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += tb::Time::time();
    if (!tb::Application::quitRequested()) state.SkipWithError("the battle did not end");
  }
  state.counters["level"] = level + 1;
  state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  state.counters["setup_ms"] = 1000 * setupSeconds / static_cast<double>(state.iterations());
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  tb::Engine::Reset();
}
BENCHMARK(BM_WholeLevelHeadless)->Unit(benchmark::kMillisecond)->Iterations(10);

// Fresh engine with a main-game battle of `level` (0-based) queued.
void PrepareBattle(int level) {
  tb::Engine::Reset();
  tb::tween::Clear();
  tb::Application::Reset();
  tb::SettingsStore::SetCurrent(tb::SettingsStore::InMemory());
  auto& launch = tb::BattleLaunch::Get();
  launch = {};
  launch.active = true;
  launch.mainGame = true;
  launch.level = level;
  tb::RegisterGameScenes();
}

// Building the battle scene against an empty one. Arg 0: rigs already parsed (a replay);
// 1: nothing parsed yet; 2: nothing parsed, the start-up preload running alongside, as the
// game does it. Goal: a first battle within 30 ms of an empty scene.
void BM_BattleSceneLoad(benchmark::State& state) {
  std::vector<std::string> errors;
  if (!tb::LoadGameContent(errors)) {
    state.SkipWithError("content did not load");
    return;
  }
  const std::string scene = state.range(0) < 0 ? "Empty" : "Battle";
  PrepareBattle(45);
  tb::SceneManager::LoadSceneNow("Battle");  // everything else built once per run is in
  for (auto _ : state) {
    state.PauseTiming();
    PrepareBattle(45);
    if (state.range(0) >= 1) tb::ClearSkeletonDataCache();
    state.ResumeTiming();
    std::future<void> preload;
    if (state.range(0) == 2)
      preload = std::async(std::launch::async, [] { tb::PreloadSkeletonFolder(tb::AssetsDir() + "/rigs"); });
    tb::SceneManager::LoadSceneNow(scene);
    tb::Engine::Frame(1.0f / 60.0f);
  }
  tb::Engine::Reset();
}
BENCHMARK(BM_BattleSceneLoad)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A popup over the battle, as the consent form or an offer puts one: a dim over the whole
// screen, a panel with its outline and two buttons (pixels, 540 x 960).
void AddPopup(tb::DrawList& ui) {
  ui.Clear();
  ui.AddRect({0, 0}, {540, 960}, tb::Color{0, 0, 0, 0.45f});
  ui.AddRoundedRect({28, 160}, {512, 800}, 36, tb::Color::Hex(0x1B2230));
  ui.AddRoundedRect({34, 166}, {506, 794}, 30, tb::Color::Hex(0xFFF3D6));
  for (float y : {580.0f, 690.0f}) {
    ui.AddRoundedRect({108, y}, {432, y + 80}, 24, tb::Color::Hex(0x1B2230));
    ui.AddRoundedRect({112, y + 4}, {428, y + 72}, 20, tb::Color::Hex(0x3DDC84));
  }
}

// One frame of level 46 after its intro: every component's update and the world draw list,
// then (Arg 1-4) the software rasteriser at 540 x 960. Arg 1: every draw sent (the old way);
// 2: over the kept frame, only the places that changed drawn again; 3: the same with a popup
// list over the battle; 4: the popup with every draw sent.
void BM_Level46Frame(benchmark::State& state) {
  std::vector<std::string> errors;
  if (!tb::LoadGameContent(errors)) {
    state.SkipWithError("content did not load");
    return;
  }
  PrepareBattle(45);
  tb::Screen::SetSize(540, 960);
  tb::SceneManager::LoadSceneNow("Battle");
  auto renderer = tb::Renderer::CreateHeadless(540, 960);
  const int mode = static_cast<int>(state.range(0));
  renderer->SetStaticCache(mode == 2 || mode == 3);
  tb::DrawList popup;
  AddPopup(popup);
  for (int i = 0; i < 240; ++i) tb::Engine::Frame(1.0f / 60.0f);
  tb::Scene* scene = tb::SceneManager::active();
  tb::RenderWorld& world = scene->Service<tb::RenderWorld>();
  size_t triangles = 0;
  double redrawn = 0;
  for (auto _ : state) {
    tb::Engine::Frame(1.0f / 60.0f);
    world.Prepare(*scene, *renderer);
    triangles = world.list.triangleCount();  // before Present takes the list
    if (mode != 0) {
      world.Present(*renderer);
      if (mode >= 3) renderer->Submit(popup);
      renderer->Present();
      redrawn += renderer->redrawnShareLastFrame();
    }
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["redrawn_share"] = mode == 0 ? 0 : redrawn / static_cast<double>(state.iterations());
  tb::Engine::Reset();
}
BENCHMARK(BM_Level46Frame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
