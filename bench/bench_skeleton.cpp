// Pose evaluation of a crowd of stick men: 50 rigs advanced, posed and
// transformed per frame, as a battle scene with every cell occupied would.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkeletonRenderer.h"

namespace {

std::shared_ptr<const tb::SkeletonData> Rig() {
  static auto data = [] {
    std::string error;
    auto d = tb::LoadSkeletonData(std::string(TB_SOURCE_DIR) + "/assets/rigs/stickman.json", &error);
    if (!d) std::abort();
    return d;
  }();
  return data;
}

void BM_Pose50Rigs(benchmark::State& state) {
  const char* anims[] = {"idle", "run", "attack", "hit"};
  std::vector<tb::Skeleton> rigs;
  rigs.reserve(50);
  for (int i = 0; i < 50; ++i) {
    tb::Skeleton& s = rigs.emplace_back(Rig());
    s.SetSkin(i % 2 ? "sword" : "axe");
    s.SetAnimation(anims[i % 4], true, 1 + 0.1f * (i % 5));
    s.rootTransform = tb::Affine2::TRS({i * 1.425f, 0}, 0, {0.25f, 0.25f});
    s.Update(i * 0.013f);  // spread them over their cycles
  }
  for (auto _ : state) {
    for (tb::Skeleton& s : rigs) s.Update(1.0f / 60);
    benchmark::DoNotOptimize(rigs.back().bone(3).world);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Pose50Rigs);

void BM_Draw50Rigs(benchmark::State& state) {
  std::vector<tb::Skeleton> rigs;
  for (int i = 0; i < 50; ++i) rigs.emplace_back(Rig()).SetSkin("sword");
  for (tb::Skeleton& s : rigs) s.Update(0);
  size_t primitives = 0;
  for (auto _ : state) {
    for (const tb::Skeleton& s : rigs)
      s.Draw([&](const tb::Affine2&, const tb::Attachment& a, const tb::Color&) { primitives += a.primitives.size(); });
    benchmark::DoNotOptimize(primitives);
  }
}
BENCHMARK(BM_Draw50Rigs);

// Twelve stick men about 90 px tall, as a level-46 tower holds them: drawn into a list and
// rasterised by the software renderer at 540 x 960. Arg 0: every fill with its fringe (as
// before); 1: fills hidden by their outline without one.
void BM_RigFrame12(benchmark::State& state) {
  std::vector<tb::Skeleton> rigs;
  for (int i = 0; i < 12; ++i) {
    tb::Skeleton& s = rigs.emplace_back(Rig());
    s.SetSkin(i % 2 ? "sword" : "axe");
    s.SetAnimation("idle", true);
    s.Update(i * 0.1f);
  }
  auto renderer = tb::Renderer::CreateHeadless(540, 960);
  renderer->SetStaticCache(false);
  tb::SkeletonDrawOptions o;
  o.dropHiddenFringes = state.range(0) == 1;
  tb::DrawList list;
  list.AllowDiscStamps(renderer->filtersTextures());  // as the game's world list is told
  for (auto _ : state) {
    list.Clear();
    for (int i = 0; i < 12; ++i) {
      // 45 px per unit, the rig's feet on a 4 x 3 grid of cells.
      list.SetView(tb::Mat4::TRS({70.0f + (i % 4) * 130.0f, 250.0f + (i / 4) * 240.0f, 0}, {}, {45, -45, 1}));
      tb::DrawSkeleton(list, rigs[static_cast<size_t>(i)], o);
    }
    renderer->Clear();
    renderer->Submit(list);
    renderer->Present();
  }
  state.counters["triangles"] = static_cast<double>(list.triangleCount());
}
BENCHMARK(BM_RigFrame12)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
