// A whole battle simulated headless: build, intro, every encounter, outcome.
// Reports how many times faster than real time the largest shipped level runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/UiEvents.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "game/content/Assets.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"

namespace {

int LargestMainLevel() {
  const auto& levels = tb::Content().mainLevels;
  int best = 0;
  size_t bestSize = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    const size_t size = static_cast<size_t>(levels[i].xNumFloor * levels[i].yNumFloor) * 100 + levels[i].allEnemies.size();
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

// One frame of level 46 after its intro: every component's update and the world draw list,
// then (Arg 1, 2) the software rasteriser at 540 x 960, without (1) or with (2) the kept
// picture of the draws that did not change.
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
  renderer->SetStaticCache(state.range(0) == 2);
  for (int i = 0; i < 240; ++i) tb::Engine::Frame(1.0f / 60.0f);
  tb::Scene* scene = tb::SceneManager::active();
  tb::RenderWorld& world = scene->Service<tb::RenderWorld>();
  size_t triangles = 0;
  for (auto _ : state) {
    tb::Engine::Frame(1.0f / 60.0f);
    if (state.range(0) == 0) {
      world.Prepare(*scene, *renderer);
    } else {
      world.Render(*scene, *renderer);
      renderer->Present();
    }
    triangles = world.list.triangleCount();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["kept_draws"] = static_cast<double>(renderer->cachedCommandsLastSubmit());
  tb::Engine::Reset();
}
BENCHMARK(BM_Level46Frame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
