// What the master bus lets out: never over the ceiling, never a step where a
// sound starts, ends or is cut off, and a recording that is exactly the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace tb {
namespace {

// Feeds synthetic clips through the limiter, the mixer and a silent audio device, and measures the
// samples that come out. Constant clips make up most of the input, because any jump in the output
// must then come from the mixing itself. Render pulls the mix by hand, while the recording test
// lets the device advance it with frame time. The limiter delays its output, so checks at exact
// positions add its latency to the index.
ClipRef MakeClip(size_t frames, const std::function<float(size_t)>& f, std::string name = "clip") {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->samples.resize(frames);
  // Called once per index in rising order, which the noise wave needs because it carries its state
  // from one call to the next.
  for (size_t i = 0; i < frames; ++i) c->samples[i] = f(i);
  return c;
}

ClipRef Steady(float v, size_t frames, std::string name = "steady") {
  return MakeClip(
      frames, [v](size_t) { return v; }, std::move(name));
}

// Mixes in device-sized blocks.
std::vector<float> Render(Mixer& m, size_t frames) {
  // Mixing 30000 frames takes 58 blocks of 512 and a last one of 304, so a block shorter than the
  // rest is covered too.
  std::vector<float> out(frames);
  for (size_t at = 0; at < frames; at += 512)
    m.Mix(out.data() + at, static_cast<int>(std::min<size_t>(512, frames - at)));
  return out;
}

float MaxAbs(const std::vector<float>& v) {
  float m = 0;
  for (float x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Compares neighbouring samples, so parts of one signal must be joined before the call or a jump
// at the seam goes unseen.
float MaxStep(const std::vector<float>& v) {
  float m = 0;
  for (size_t i = 1; i < v.size(); ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
  return m;
}

TEST(Limiter, EightFullScaleVoicesStayUnderFullScale) {
  const float twoPi = 2.0f * std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    std::function<float(size_t)> wave;
  };
  uint32_t noise = 12345;
  const Case cases[] = {
      {"sine in phase", [&](size_t i) { return std::sin(twoPi * 440.0f * static_cast<float>(i) / 44100.0f); }},
      {"square", [](size_t i) { return (i / 50) % 2 ? 1.0f : -1.0f; }},
      {"noise",
       [&](size_t) {
         // The unsigned product wraps, which is well defined. The shift leaves 24 bits, and
         // dividing by 2^23 and subtracting 1 maps them to the range from -1 up to just below 1.
         noise = noise * 1664525u + 1013904223u;
         return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
       }},
      {"full-scale step", [](size_t) { return 1.0f; }},
  };
  for (const Case& c : cases) {
    Mixer m(8);
    const ClipRef clip = MakeClip(22050, c.wave, c.name);
    // Eight equal voices add up in phase, so the full-scale step asks for 8.0 at the limiter.
    for (int v = 0; v < 8; ++v) m.Play(clip, {});
    // The clips last 22050 frames, so the render also covers their end and the limiter's release.
    const std::vector<float> out = Render(m, 30000);
    EXPECT_LE(MaxAbs(out), kMasterCeiling) << c.name;
    EXPECT_LT(MaxAbs(out), 1.0f) << c.name;
    // Limited, not silenced: the loud part still reaches close to the ceiling.
    EXPECT_GT(MaxAbs(out), 0.8f * kMasterCeiling) << c.name;
  }
}

TEST(Limiter, PassesAQuietMixUnchangedButLateAndRecoversAfterAPeak) {
  Limiter lim(44100);
  std::vector<float> in(20000);
  uint32_t s = 7;
  for (float& x : in) {
    s = s * 1664525u + 1013904223u;
    // Noise within 0.6 of zero stays below the ceiling, so any change to it would be the limiter's
    // doing.
    x = 0.6f * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
  }
  in[5000] = 3.0f;  // one wild sample
  std::vector<float> out = in;
  lim.Process(out.data(), static_cast<int>(out.size()));
  const size_t L = static_cast<size_t>(lim.latency());
  // Output L + i is input i. The comparison ends well before the spike at 5000, so no gain
  // reduction can have begun.
  for (size_t i = 0; i + L < 4000; ++i) ASSERT_FLOAT_EQ(out[i + L], in[i]) << i;
  // The spike of 3.0 must come out at the ceiling itself, so the gain has to be fully down by the
  // time the delayed sample leaves.
  EXPECT_NEAR(out[5000 + L], lim.ceiling(), 1e-5);
  EXPECT_GT(lim.gain(), 0.98f);  // a third of a second later the gain is back
  // Starts about 0.32 s after the spike. The tolerance allows for a gain that is still slightly
  // under 1.
  for (size_t i = 19000; i + L < out.size(); ++i) ASSERT_NEAR(out[i + L], in[i], 0.01f) << i;
}

// Provides an empty scene for the test nodes and a device in silent mode, whose mixer the tests
// advance themselves.
class CleanMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    device = std::make_unique<AudioDevice>(AudioOptions{.mode = AudioMode::Silent});
  }
  void TearDown() override {
    // The device is released last, so it outlives the engine reset.
    Engine::Reset();
    device.reset();
  }
  std::unique_ptr<AudioDevice> device;
};

// A step of this size between neighbouring samples clicks; the fades keep every change far below it.
constexpr float kClickStep = 0.05f;

TEST_F(CleanMixTest, NoStepWhereASoundStartsEndsIsStoppedOrCutOff) {
  struct Case {
    const char* name;
    // On a source already playing 0.8; what it mixes meanwhile goes into `heard`.
    std::function<void(AudioSource&, AudioSource&, std::vector<float>& heard)> act;
    // The level of the last rendered sample: what still plays once the fades are over, for example
    // 0.8 + 0.03 = 0.83 when a second source joins.
    float settlesAt;
  };
  const Case cases[] = {
      {"cut off by a new clip on the same source",
       [](AudioSource& s, AudioSource&, std::vector<float>&) { s.Play(Steady(-0.5f, 40000)); }, -0.5f},
      {"cut again while the last cut still fades",
       [this](AudioSource& s, AudioSource&, std::vector<float>& heard) {
         // The 100 frames between the two cuts are taken from the mixer here, so they must be
         // handed back through heard, or the joined signal would have a gap.
         s.Play(Steady(-0.5f, 40000));
         heard = Render(device->mixer(), 100);
         s.Play(Steady(0.3f, 40000));
       },
       0.3f},
      {"stopped", [](AudioSource& s, AudioSource&, std::vector<float>&) { s.Stop(); }, 0.0f},
      {"source disabled", [](AudioSource& s, AudioSource&, std::vector<float>&) { s.node()->SetActive(false); }, 0.0f},
      {"another source starts", [](AudioSource&, AudioSource& o, std::vector<float>&) { o.Play(Steady(0.03f, 40000)); },
       0.83f},
      {"ends by itself", [](AudioSource& s, AudioSource&, std::vector<float>&) { s.Play(Steady(-0.7f, 300)); }, 0.0f},
  };
  for (const Case& c : cases) {
    auto* a = CreateNode("a")->AddComponent<AudioSource>();
    auto* b = CreateNode("b")->AddComponent<AudioSource>();
    Mixer& m = device->mixer();
    a->Play(Steady(0.8f, 40000));
    std::vector<float> out = Render(m, 2048);  // the start is part of what is checked
    std::vector<float> heard;
    c.act(*a, *b, heard);
    // The three parts are joined in the order they were mixed, so the check also spans the moment
    // of the action.
    out.insert(out.end(), heard.begin(), heard.end());
    const std::vector<float> after = Render(m, 4096);
    out.insert(out.end(), after.begin(), after.end());
    // Going from 0.8 to -0.5 is a change of 1.3, which at steps below 0.05 must be spread over
    // more than 26 samples.
    EXPECT_LT(MaxStep(out), kClickStep) << c.name;
    // The long clips have 40000 frames and at most 6244 are rendered, so they are still playing
    // here, while the 300-frame clip is long over.
    EXPECT_NEAR(out.back(), c.settlesAt, 1e-5) << c.name;
    m.StopAll();
    // Lets the fades and the limiter's delay run out, because the next case uses the same mixer
    // and would hear the rest.
    Render(m, 4096);
    Destroy(a->node());
    Destroy(b->node());
    Engine::Frame(1.0f / 60.0f);
  }
}

TEST_F(CleanMixTest, ACutClipEndsWithAFadeNotAStep) {
  auto* src = CreateNode("sfx")->AddComponent<AudioSource>();
  Mixer& m = device->mixer();
  src->Play(Steady(0.8f, 40000, "first"));
  Render(m, 4096);
  // The new clip is silent, so whatever is still heard belongs to the clip that was cut.
  src->Play(MakeClip(
      40000, [](size_t) { return 0.0f; }, "silence"));
  const std::vector<float> out = Render(m, 1024);
  // The first clip keeps sounding for a few ms, falling evenly, then is gone.
  const size_t L = static_cast<size_t>(m.latency());
  // The fade falls in a straight line from 0.8: hardly lower after 10 frames, near 0.4 at the
  // middle and exactly 0 just past its end.
  EXPECT_GT(out[L + 10], 0.7f);
  EXPECT_LT(out[L + kCutFadeFrames / 2], 0.5f);
  EXPECT_GT(out[L + kCutFadeFrames / 2], 0.3f);
  EXPECT_EQ(out[L + kCutFadeFrames + 1], 0.0f);
  // An even fade drops 0.8 / kCutFadeFrames per sample; a curve with a steeper stretch would fail.
  EXPECT_LT(MaxStep(out), 0.8f / kCutFadeFrames + 1e-4f);
}

struct Wav {
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0, dataBytes = 0;
  std::vector<int16_t> samples;
};

// Takes the sample count from the real file length and keeps the header's size separately, so the
// test can check both. A file that is too short or has other markers leaves all fields at 0.
Wav ReadWav(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
  Wav w;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0) return w;
  std::memcpy(&w.channels, b.data() + 22, 2);
  std::memcpy(&w.rate, b.data() + 24, 4);
  std::memcpy(&w.bits, b.data() + 34, 2);
  std::memcpy(&w.dataBytes, b.data() + 40, 4);
  w.samples.resize((b.size() - 44) / 2);
  std::memcpy(w.samples.data(), b.data() + 44, w.samples.size() * 2);
  return w;
}

TEST_F(CleanMixTest, RecordingWritesTheMixInStepWithFrameTime) {
  const auto path = std::filesystem::temp_directory_path() / ("tb_record_" + std::to_string(::getpid()) + ".wav");
  ASSERT_TRUE(device->RecordTo(path.string()));
  auto* src = CreateNode("sfx")->AddComponent<AudioSource>();
  src->Play(Steady(0.5f, 11025));  // a quarter second
  // Sixty updates of 735 sample frames each make the 44100 that the file must hold.
  for (int f = 0; f < 60; ++f) device->Update(1.0f / 60.0f);
  EXPECT_FALSE(src->isPlaying());  // recorded voices end on time, as silent ones do
  // Comes before the file is read, as the checks need a finished header and the full data.
  ASSERT_TRUE(device->FinishRecording());

  const Wav w = ReadWav(path);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.rate, 44100u);
  // A stereo frame of 16-bit samples takes 4 bytes, so one second is 176400.
  EXPECT_EQ(w.dataBytes, 44100u * 4);  // one second of game time, to the frame
  ASSERT_EQ(w.samples.size(), 44100u * 2);
  // 0.5 * 32767 is 16383.5, which lrint in its default mode rounds to the even neighbour, 16384.
  const int16_t half = static_cast<int16_t>(std::lrint(0.5f * 32767));
  // These positions lie inside the 11025-frame clip and away from its start, where the level is
  // steady.
  for (size_t frame : {size_t{1000}, size_t{5000}, size_t{11000}}) {
    EXPECT_EQ(w.samples[2 * frame], half) << frame;
    EXPECT_EQ(w.samples[2 * frame + 1], half) << frame;  // both channels carry the mix
  }
  // Frame 20000 is far behind the end of the clip, even with the limiter's delay added.
  EXPECT_EQ(w.samples[2 * 20000], 0);
  std::filesystem::remove(path);
}

TEST_F(CleanMixTest, RecordingIntoAFolderThatIsMissingFails) {
  // The device does not create missing folders; it reports the failure and must stay usable.
  EXPECT_FALSE(device->RecordTo("/nonexistent-folder/mix.wav"));
  EXPECT_FALSE(device->isRecording());
  device->Update(1.0f / 60.0f);  // goes on silently
}

}  // namespace
}  // namespace tb
