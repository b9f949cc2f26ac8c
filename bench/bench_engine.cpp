// Engine speed goals, one case per concern.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/storage/SettingsStore.h"

namespace {

// ---- Storage ----------------------------------------------------------------

// The save record is about this size and is written on every currency change.
void BM_SettingsSave10KB(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "tb_bench_XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  auto store = tb::SettingsStore::Open(dir.string());
  if (!store->IsPersistent()) state.SkipWithError("settings store did not open");
  std::string text(10 * 1024, 'x');
  int64_t i = 0;
  for (auto _ : state) {
    text[static_cast<size_t>(i++) % text.size()] = static_cast<char>('a' + i % 26);
    store->SetString("DataSaved", text);
    if (!store->Save()) state.SkipWithError("save failed");
  }
  store.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_SettingsSave10KB)->Unit(benchmark::kMicrosecond);

}  // namespace
