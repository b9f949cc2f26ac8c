// The castle economy report: simulating 200 levels and loading the content it reads. Goal: the
// whole `towerbreaker economy --levels 200` run well under 1 s.
#include <benchmark/benchmark.h>

#include <string>

#include "game/castle/Economy.h"
#include "game/content/Assets.h"

namespace {

const std::string kAssets = std::string(TB_SOURCE_DIR) + "/assets";

void BM_EconomyReport(benchmark::State& state) {
  const tb::ContentResult content = tb::ContentLoader::LoadAll(kAssets, tb::kGameLevelLimits);
  if (!content.ok()) state.SkipWithError("the shipped content does not load");
  tb::EconomyOptions options;
  options.levels = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const tb::EconomyReport report = tb::SimulateEconomy(content.content.castles, options);
    benchmark::DoNotOptimize(report.timeline.data());
  }
}
BENCHMARK(BM_EconomyReport)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_LoadContent(benchmark::State& state) {
  for (auto _ : state) {
    const tb::ContentResult content = tb::ContentLoader::LoadAll(kAssets, tb::kGameLevelLimits);
    benchmark::DoNotOptimize(content.content.castles.data());
  }
}
BENCHMARK(BM_LoadContent)->Unit(benchmark::kMillisecond);

}  // namespace
