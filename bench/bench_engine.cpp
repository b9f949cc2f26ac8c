// Engine speed goals: tweens and routines per frame, and the settings store's save.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"

namespace {

// Starts from a reset engine and a scene whose builder does nothing, so a benchmark measures the
// nodes, tweens and routines it adds itself, with nothing left over from the benchmark that ran
// before it.
void LoadEmptyScene() {
  tb::Engine::Reset();
  tb::SceneManager::Register("Bench", [](tb::Scene&) {});
  tb::SceneManager::LoadSceneNow("Bench");
}

// 10,000 running tweens, the common kinds, stepped once per iteration.
void BM_Tweens10000PerFrame(benchmark::State& state) {
  LoadEmptyScene();
  tb::tween::Clear();
  constexpr int kCount = 10000;
  for (int i = 0; i < kCount; ++i) {
    tb::Node* n = tb::CreateNode("t");
    // The remainder splits the 10,000 nodes into four equal groups of 2,500. Their durations run
    // from 0.25 to 1.5 s, so the loop count of -1 is what keeps them running however many
    // iterations the library picks.
    switch (i % 4) {
      case 0:
        tb::tween::LocalMove(n, {1, 2, 0}, 1).SetLoops(-1, tb::tween::LoopType::Yoyo);
        break;
      case 1:
        tb::tween::Scale(n, 1.2f, 0.5f).SetLoops(-1, tb::tween::LoopType::Yoyo).SetEase(tb::tween::Ease::InOutSine);
        break;
      case 2:
        tb::tween::LocalRotate(n, {0, 0, 360}, 1.5f, tb::tween::RotateMode::FastBeyond360).SetLoops(-1);
        break;
      default:
        tb::tween::LocalMoveY(n, 0.5f, 0.25f).SetLoops(-1, tb::tween::LoopType::Yoyo).SetEase(tb::tween::Ease::Linear);
        break;
    }
  }
  for (auto _ : state) tb::tween::Update(1.0f / 60.0f, 1.0f / 60.0f);
  // Read before the Clear below, which would empty the count.
  state.counters["tweens"] = tb::tween::ActiveCount();
  state.SetItemsProcessed(state.iterations() * kCount);
  tb::tween::Clear();
  tb::Engine::Reset();
}
BENCHMARK(BM_Tweens10000PerFrame)->Unit(benchmark::kMicrosecond);

class Spinner : public tb::Component {
 public:
  int ticks = 0;
};

// Never returns: it adds one tick, then suspends until the next frame. The coroutine holds only
// the raw pointer, so the Spinner has to outlive it.
tb::Routine Tick(Spinner* s) {
  for (;;) {
    ++s->ticks;
    co_await tb::NextFrame{};
  }
}

// 1,000 routines, each resumed once per frame (whole frames, the frame loop included).
void BM_RoutineResumes(benchmark::State& state) {
  LoadEmptyScene();
  constexpr int kCount = 1000;
  Spinner* first = nullptr;
  for (int i = 0; i < kCount; ++i) {
    auto* s = tb::CreateNode("r")->AddComponent<Spinner>();
    if (!first) first = s;
    tb::StartRoutine(s, Tick(s));
  }
  for (auto _ : state) tb::Engine::Frame(1.0f / 60.0f);
  state.counters["routines"] = static_cast<double>(tb::RoutineScheduler::Get().Count());
  state.SetItemsProcessed(state.iterations() * kCount);
  // Reads a tick count while the scene still stands, ahead of the Reset.
  benchmark::DoNotOptimize(first->ticks);
  tb::Engine::Reset();
}
BENCHMARK(BM_RoutineResumes)->Unit(benchmark::kMicrosecond);

// Creating and finishing short tweens: the pool's reuse path.
void BM_TweenCreateAndComplete(benchmark::State& state) {
  LoadEmptyScene();
  tb::tween::Clear();
  tb::Node* n = tb::CreateNode("t");
  for (auto _ : state) {
    // A duration of zero lets the single Update below finish the whole batch, so the next
    // iteration creates its 100 afresh.
    for (int i = 0; i < 100; ++i) tb::tween::LocalMoveX(n, 1, 0.0f);
    tb::tween::Update(1.0f / 60.0f, 1.0f / 60.0f);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  tb::tween::Clear();
  tb::Engine::Reset();
}
BENCHMARK(BM_TweenCreateAndComplete)->Unit(benchmark::kMicrosecond);

// ---- Storage ----------------------------------------------------------------

// The save record is about this size and is written on every currency change.
void BM_SettingsSave10KB(benchmark::State& state) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the six X characters in place, so the template has to be a writable string.
  std::string tmpl = (fs::temp_directory_path() / "tb_bench_XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  auto store = tb::SettingsStore::Open(dir.string());
  if (!store->IsPersistent()) state.SkipWithError("settings store did not open");
  std::string text(10 * 1024, 'x');
  int64_t i = 0;
  for (auto _ : state) {
    // Moves one letter through the text, so the value saved is not the same one over and over.
    // After 10,240 saves it is back at byte 0, writing 'w' where the first lap wrote 'a'.
    text[static_cast<size_t>(i++) % text.size()] = static_cast<char>('a' + i % 26);
    store->SetString("DataSaved", text);
    if (!store->Save()) state.SkipWithError("save failed");
  }
  // The store is destroyed before its folder is deleted, so nothing is still open in there.
  store.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_SettingsSave10KB)->Unit(benchmark::kMicrosecond);

}  // namespace
