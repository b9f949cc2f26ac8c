// Start-up cost of the synthesised sounds (goal: the whole bank well under 50 ms) and of mixing.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/Limiter.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/MusicGen.h"
#include "engine/audio/SoundCatalogue.h"

namespace {

void BM_BuildDefaultBank(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tb::ClipBank::BuildDefault());
}
BENCHMARK(BM_BuildDefaultBank)->Unit(benchmark::kMillisecond);

// The bank as the run keeps it: the store step's cost, and the sample bytes before and after (the memory goal).
void BM_StoreBankAs16Bit(benchmark::State& state) {
  size_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tb::ClipBank bank = tb::ClipBank::BuildDefault();  // held by nobody else: converted in place, as in a run
    before = after = 0;
    for (const auto& [name, clip] : bank.clips()) before += clip->samples.size() * sizeof(float);
    state.ResumeTiming();
    bank.StoreAs16Bit();
    state.PauseTiming();
    for (const auto& [name, clip] : bank.clips()) after += clip->pcm.size() * sizeof(int16_t);
    benchmark::DoNotOptimize(bank);
    state.ResumeTiming();
  }
  state.counters["float_MiB"] = static_cast<double>(before) / (1 << 20);
  state.counters["stored_MiB"] = static_cast<double>(after) / (1 << 20);
}
BENCHMARK(BM_StoreBankAs16Bit)->Unit(benchmark::kMillisecond);

void BM_EffectsOnOneThread(benchmark::State& state) {
  for (auto _ : state)
    for (const tb::SoundRecipe& r : tb::DefaultSoundRecipes())
      benchmark::DoNotOptimize(tb::SynthesizeLayers(r.layers, r.name, r.peak));
}
BENCHMARK(BM_EffectsOnOneThread)->Unit(benchmark::kMillisecond);

void BM_ThemeMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tb::GenerateMusic(tb::CheerfulTheme(), "theme"));
}
BENCHMARK(BM_ThemeMusic)->Unit(benchmark::kMillisecond);

// One device buffer with 8 voices playing.
void BM_Mix512Frames8Voices(benchmark::State& state) {
  tb::Mixer mixer(24);
  auto clip = std::make_shared<tb::AudioClip>();
  clip->samples.assign(44100, 0.1f);
  for (int i = 0; i < 8; ++i) mixer.Play(clip, {.loop = true});
  std::vector<float> out(512);
  for (auto _ : state) {
    mixer.Mix(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Mix512Frames8Voices);

// The master limiter alone on one device buffer of a loud mix (its share of the mixing cost).
void BM_Limiter512Frames(benchmark::State& state) {
  tb::Limiter limiter(44100);
  std::vector<float> buffer(512);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = (i % 64 < 32) ? 1.5f : -1.5f;
  std::vector<float> work(512);
  for (auto _ : state) {
    work = buffer;
    limiter.Process(work.data(), 512);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_Limiter512Frames);

}  // namespace
