// A whole battle simulated headless: build, intro, every encounter, outcome.
// Reports how many times faster than real time the largest shipped level runs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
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

}  // namespace
