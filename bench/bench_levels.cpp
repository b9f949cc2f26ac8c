// Checking every shipped level (read, validate, solve, 2000 random games each): goal under 5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/levels/LevelCheck.h"

namespace {

const std::string kAssets = std::string(TB_SOURCE_DIR) + "/assets";

void BM_CheckShippedLevels(benchmark::State& state) {
  tb::LevelCheckOptions options;
  // The benchmark argument is the number of random games per level, so comparing the runs for 0
  // and 2000 shows what those games cost.
  options.randomSamples = static_cast<int>(state.range(0));
  // Kept outside the loop because each report dies with its iteration, while the counter is set
  // afterwards.
  int levels = 0;
  for (auto _ : state) {
    const tb::LevelCheckReport report = tb::CheckLevelDir(kAssets, options);
    if (!report.ok()) state.SkipWithError("a shipped level fails its check");
    levels = static_cast<int>(report.levels.size());
    benchmark::DoNotOptimize(report.levels.data());
  }
  state.counters["levels"] = levels;
}
BENCHMARK(BM_CheckShippedLevels)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
