// Saving the record at a level's outcome: one whole-record write and commit on the real store,
// a goal of under 2 ms so the save never shows as a hitch between the win and its banner. Also the
// load of a long-played record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/Clock.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/DataManager.h"

namespace {

tb::ListSkinData Catalogue(tb::SkinType type, int count) {
  tb::ListSkinData list{type, {}};
  for (int i = 0; i < count; ++i) list.skinDatas.push_back(tb::SkinData{i, "s", 0, tb::PaymentMethod::Coin, {}, "n"});
  return list;
}

struct Folder {
  Folder() : path(std::filesystem::temp_directory_path() / ("tb_bench_save_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void Prepare(tb::DataManager& m) {
  m.headData = Catalogue(tb::SkinType::Head, 40);
  m.bodyData = Catalogue(tb::SkinType::Body, 40);
  m.setData = Catalogue(tb::SkinType::Set, 20);
  m.weaponData = Catalogue(tb::SkinType::Weapon, 60);
  m.mainLevelCount = 64;
}

// A player some hundred levels in: claimed diamonds and shown offers fill the lists.
void Grow(tb::Data& d) {
  d.level = 300;
  d.coin = 123456;
  for (int i = 0; i < 150; ++i) d.diamonLevelClaimed.push_back(i * 2);
  for (int i = 0; i < 60; ++i) d.challengeOfferShowChallenge.push_back(i * 5);
}

void BM_SaveAtOutcome(benchmark::State& state) {
  Folder folder;
  auto store = tb::SettingsStore::Open(folder.path.string());
  tb::Clock::Set(1.8e9);
  tb::DataManager m(*store);
  Prepare(m);
  m.LoadData();
  Grow(*m.dataSaved);
  for (auto _ : state) {
    m.dataSaved->level += 1;
    m.SaveProgress();
  }
  if (!store->LastSaveError().empty()) state.SkipWithError(store->LastSaveError().c_str());
  tb::Clock::ResetToSystem();
}
BENCHMARK(BM_SaveAtOutcome)->Unit(benchmark::kMicrosecond);

void BM_LoadLongPlayedRecord(benchmark::State& state) {
  Folder folder;
  {
    auto store = tb::SettingsStore::Open(folder.path.string());
    tb::DataManager m(*store);
    Prepare(m);
    m.LoadData();
    Grow(*m.dataSaved);
    m.SaveProgress();
  }
  for (auto _ : state) {
    auto store = tb::SettingsStore::Open(folder.path.string());
    tb::DataManager m(*store);
    Prepare(m);
    m.LoadData();
    benchmark::DoNotOptimize(m.dataSaved->level);
  }
}
BENCHMARK(BM_LoadLongPlayedRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
