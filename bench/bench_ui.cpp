// The UI's costs on its busiest screen (Home, with the settings popup open over
// it): reading and checking every layout and the theme, building the screen,
// one layout pass, and one UI frame (events and drawing into the draw list,
// without raster). Goals: layout under 1 ms, a UI frame under 0.3 ms.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/DrawList.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiDrawListSink.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiTree.h"
#include "game/content/Assets.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiScreen.h"

namespace tb {
namespace {

void Load() {
  static bool loaded = [] {
    std::vector<std::string> errors;
    return LoadUiContent(AssetsDir(), errors);
  }();
  if (!loaded) std::abort();
}

// Home with the settings popup fully open, on a tall phone.
void BuildBusiest() {
  Load();
  Engine::Reset();
  Screen::SetSize(1080, 2340);
  SceneManager::Register("BenchUi", [](Scene&) {
    UIManager* m = BuildScreen(ui::Scene::Home);
    m->ShowPopup(ui::PopupType::Settings);
  });
  SceneManager::LoadSceneNow("BenchUi");
  for (int i = 0; i < 90; ++i) Engine::Frame(1.0f / 60.0f);
}

void BM_UiLoadLayouts(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> errors;
    benchmark::DoNotOptimize(LoadUiContent(AssetsDir(), errors));
  }
}
BENCHMARK(BM_UiLoadLayouts)->Unit(benchmark::kMillisecond);

void BM_UiBuildHome(benchmark::State& state) {
  Load();
  Engine::Reset();
  SceneManager::Register("BenchBuild", [](Scene&) {});
  for (auto _ : state) {
    SceneManager::LoadSceneNow("BenchBuild");
    benchmark::DoNotOptimize(BuildScreen(ui::Scene::Home));
  }
}
BENCHMARK(BM_UiBuildHome)->Unit(benchmark::kMicrosecond);

void BM_UiLayoutPass(benchmark::State& state) {
  BuildBusiest();
  const UiWalk layoutOnly;
  for (auto _ : state)
    for (Canvas* c : CollectCanvases()) WalkCanvas(*c, layoutOnly);
}
BENCHMARK(BM_UiLayoutPass)->Unit(benchmark::kMicrosecond);

// Argument 1: still images replay last frame's triangles (as the game draws); 0: every
// graphic is tessellated afresh.
void BM_UiFrame(benchmark::State& state) {
  BuildBusiest();
  RetainedDraw::SetEnabled(state.range(0) != 0);
  UiDrawListSink sink;
  for (auto _ : state) {
    Input::BeginFrame();
    UiEvents::Process();
    sink.Reset();
    DrawUi(sink);
    benchmark::DoNotOptimize(sink.list);
  }
  RetainedDraw::SetEnabled(true);
}
BENCHMARK(BM_UiFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tb
