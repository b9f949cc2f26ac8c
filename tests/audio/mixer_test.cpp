/*
 * Pulls blocks out of the mixer by hand from flat or ramp clips, so an output sample can be worked
 * out in advance, then checks the component and the device built on top of it. The limiter delays
 * the output, so checks tied to an exact clip frame go through At(). The AudioSource tests play
 * into a silent device owned by their fixture, where clip time moves only when a test mixes or
 * calls Update. The last test opens an SDL device instead and lets its audio thread do the
 * pulling.
 */
#include "engine/audio/Mixer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace tb {
namespace {

// A flat clip: away from fades, a voice adds exactly value times volume, so sums can be predicted.
ClipRef Constant(float value, size_t frames, std::string name = "c") {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->samples.assign(frames, value);
  return c;
}

// No two frames are alike, so a wrong read position or a bad wrap shows up as a wrong sample.
ClipRef Ramp(size_t frames) {
  auto c = std::make_shared<AudioClip>();
  c->name = "ramp";
  // Up to 0.8: under the limiter's ceiling, so the mix is the ramp itself.
  for (size_t i = 0; i < frames; ++i) c->samples.push_back(0.8f * static_cast<float>(i) / static_cast<float>(frames));
  return c;
}

// The buffer starts at 123, far outside the mix's range, so a frame Mix leaves unwritten cannot
// pass for silence.
std::vector<float> MixFrames(Mixer& m, int frames) {
  std::vector<float> out(static_cast<size_t>(frames), 123.0f);
  m.Mix(out.data(), frames);
  return out;
}

// The limiter delays the output; index `i` of the sound is index `i + latency` of the mix.
size_t At(const Mixer& m, size_t i) { return i + static_cast<size_t>(m.latency()); }

TEST(Mixer, VoicesSumAndLoudSumsAreLimitedUnderTheCeiling) {
  struct Case {
    float a, b, volumeB, expected;
  };
  // 0.3 + 0.5 stays under the ceiling and passes unchanged; 0.7 + 0.6 = 1.3 and its negative
  // counterpart are held to it; 0.5 + 0.5 * 0.5 = 0.75 shows the volume applied per voice.
  const Case cases[] = {{0.3f, 0.5f, 1.0f, 0.8f},
                        {0.7f, 0.6f, 1.0f, kMasterCeiling},
                        {-0.9f, -0.4f, 1.0f, -kMasterCeiling},
                        {0.5f, 0.5f, 0.5f, 0.75f}};
  for (const Case& c : cases) {
    Mixer m(4);
    m.Play(Constant(c.a, 4000), {});
    m.Play(Constant(c.b, 4000), {.volume = c.volumeB});
    const auto out = MixFrames(m, 8000);
    EXPECT_NEAR(out[At(m, 2000)], c.expected, 1e-5);
    EXPECT_FLOAT_EQ(out[At(m, 6000)], 0.0f);  // both ended: silence, not stale data
    EXPECT_EQ(m.ActiveVoices(), 0);
  }
}

TEST(Mixer, MuteGlidesToSilenceAndBack) {
  Mixer m(2);
  const VoiceId v = m.Play(Constant(0.5f, 10000), {.loop = true});
  MixFrames(m, 1024);
  // Set takes the whole parameter struct, so loop is given again; left out, it would fall back to
  // its default and the voice would end.
  m.Set(v, {.mute = true, .loop = true});
  auto out = MixFrames(m, 1024);
  // The block opens with delayed sound from before the Set; At(m, 0) is the first frame mixed
  // after it.
  EXPECT_GT(out[At(m, 0)], 0.4f);  // no click: the gain glides down
  for (size_t i = At(m, 300); i < 1024; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_TRUE(m.IsPlaying(v));  // muted, still running
  // Two blocks of 1024: the position moves on at the same pace while muted.
  EXPECT_EQ(m.Position(v), 2048u);
  m.Set(v, {.loop = true});
  out = MixFrames(m, 1024);
  EXPECT_FLOAT_EQ(out[1000], 0.5f);
}

TEST(Mixer, LoopWrapsAndOneShotEnds) {
  Mixer m(2);
  const ClipRef ramp = Ramp(100);
  const VoiceId looped = m.Play(ramp, {.loop = true});
  auto out = MixFrames(m, 400);
  // Skips the start fade, where the gain is still below 1, and stops where the delayed index would
  // leave the block.
  for (size_t i = kStartFadeFrames; i + m.latency() < out.size(); ++i)
    ASSERT_FLOAT_EQ(out[At(m, i)], ramp->samples[i % 100]) << i;
  EXPECT_TRUE(m.IsPlaying(looped));
  // 400 frames are exactly four passes of the 100-frame ramp.
  EXPECT_EQ(m.Position(looped) % 100, 0u);

  // Stops mid-pass at 50; the next 40 frames reach 90, still inside the pass, and 20 more cross
  // its end at 100.
  MixFrames(m, 50);
  m.Set(looped, {.loop = false});  // finishes the current pass, then stops
  MixFrames(m, 40);
  EXPECT_TRUE(m.IsPlaying(looped));
  MixFrames(m, 20);
  EXPECT_FALSE(m.IsPlaying(looped));
}

TEST(Mixer, ClipsStoredAt16BitsPlayAsTheirFloatsDo) {
  // Loud and quiet parts, a sample past full scale (held to it) and the end fade, looped and once.
  AudioClip wave;
  for (size_t i = 0; i < 3000; ++i) wave.samples.push_back(0.7f * std::sin(0.01f * static_cast<float>(i * i % 997)));
  wave.samples[1500] = 1.4f;
  AudioClip stored = wave;
  stored.StoreAs16Bit();
  EXPECT_TRUE(stored.samples.empty());
  ASSERT_EQ(stored.frames(), wave.frames());
  EXPECT_EQ(stored.pcm[1500], 32767);
  // The stored clip holds 1.4 as full scale, so the float clip gets the same value before the two
  // are compared.
  wave.samples[1500] = 1.0f;
  for (bool loop : {false, true}) {
    Mixer a(2), b(2);
    a.Play(std::make_shared<AudioClip>(wave), {.volume = 0.9f, .loop = loop});
    b.Play(std::make_shared<AudioClip>(stored), {.volume = 0.9f, .loop = loop});
    // 7000 frames take the 3000-frame clip through two wraps when looped, and well past its end
    // when not.
    const auto fa = MixFrames(a, 7000), fb = MixFrames(b, 7000);
    for (size_t i = 0; i < fa.size(); ++i) ASSERT_NEAR(fa[i], fb[i], 1.0f / 32767) << i << (loop ? " looped" : "");
    EXPECT_EQ(a.ActiveVoices(), b.ActiveVoices());
  }
}

TEST(Mixer, StaleIdsDoNothingAndStealingSparesLoops) {
  Mixer m(2);
  const VoiceId music = m.Play(Constant(0.1f, 1000), {.loop = true});
  const VoiceId a = m.Play(Constant(0.2f, 1000), {});
  const VoiceId b = m.Play(Constant(0.3f, 1000), {});  // all busy: cuts the one-shot, not the music
  EXPECT_TRUE(m.IsPlaying(music));
  EXPECT_FALSE(m.IsPlaying(a));
  EXPECT_TRUE(m.IsPlaying(b));
  // The new sound sits in the slot a had, so the index alone cannot tell the two ids apart.
  EXPECT_EQ(a.index, b.index);
  m.Stop(a);  // stale: must not stop b
  EXPECT_TRUE(m.IsPlaying(b));
  EXPECT_FLOAT_EQ(MixFrames(m, 600)[599], 0.4f);  // a's fading tail is gone by then
}

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    device_ = std::make_unique<AudioDevice>(AudioOptions{.mode = AudioMode::Silent});
  }
  // The engine goes first: in the other order the scene's sources would outlive the device they
  // play on.
  void TearDown() override {
    Engine::Reset();
    device_.reset();
  }
  std::unique_ptr<AudioDevice> device_;
};

TEST_F(AudioSourceTest, NewClipReplacesTheOnePlaying) {
  auto* src = CreateNode("sfx")->AddComponent<AudioSource>();
  src->Play(Constant(0.25f, 4000, "first"));
  EXPECT_TRUE(src->isPlaying());
  src->Play(Constant(-0.5f, 4000, "second"));
  EXPECT_EQ(device_->mixer().ActiveVoices(), 1);
  // By frame 599 the first clip's fade-out is over, so only the second is heard.
  EXPECT_FLOAT_EQ(MixFrames(device_->mixer(), 600)[599], -0.5f);

  src->Play();  // the same clip again restarts it
  EXPECT_EQ(device_->mixer().ActiveVoices(), 1);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(device_->mixer().ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, FieldsReachTheVoiceAndDisableStops) {
  Node* n = CreateNode("music");
  auto* src = n->AddComponent<AudioSource>();
  src->clip = Constant(0.5f, 100);
  src->loop = true;
  src->Play();
  src->mute = true;
  Engine::Frame(1.0f / 60.0f);  // LateUpdate pushes the change
  device_->Update(1.0f / 60.0f);
  // 512 frames leave room for the mute glide and the limiter's delay before the last sample is
  // read.
  auto out = MixFrames(device_->mixer(), 512);
  EXPECT_EQ(out[511], 0.0f);
  EXPECT_TRUE(src->isPlaying());  // muted music keeps running

  n->SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  src->playOnAwake = true;
  n->SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  Destroy(n);
  Engine::Frame(1.0f / 60.0f);
  EXPECT_EQ(device_->mixer().ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, SilentModeOpensNothingAndKeepsClipTiming) {
  const uint32_t audioBefore = SDL_WasInit(SDL_INIT_AUDIO);
  // The new device is built before the assignment destroys the old one, whose destructor must
  // therefore leave the new one usable by the source below.
  device_ = std::make_unique<AudioDevice>(AudioOptions{.mode = AudioMode::Silent});
  EXPECT_EQ(device_->mode(), AudioMode::Silent);
  EXPECT_FALSE(device_->isOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), audioBefore);
  auto* src = CreateNode("sfx")->AddComponent<AudioSource>();
  src->Play(Constant(0.5f, 44100 / 2));  // half a second
  // 29 updates make 0.483 s, short of the clip's 0.5 s; two more make 0.517 s, past it.
  for (int f = 0; f < 29; ++f) device_->Update(1.0f / 60.0f);
  EXPECT_TRUE(src->isPlaying());
  for (int f = 0; f < 2; ++f) device_->Update(1.0f / 60.0f);
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioDevice, DummyDriverPullsFromTheMixer) {
  // The 0 means do not overwrite: a driver already named in the environment is kept.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AudioDevice device(AudioOptions{.mode = AudioMode::Device, .bufferFrames = 256});
  ASSERT_TRUE(device.isOpen()) << SDL_GetError();
  EXPECT_EQ(AudioDevice::current(), &device);
  // Looped, so the voice cannot run out before the wait below looks at its position.
  const VoiceId v = device.mixer().Play(Constant(0.5f, 44100), {.loop = true});
  // The callback runs on SDL's audio thread; wait (bounded) until it has consumed samples.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (device.mixer().Position(v) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(device.mixer().Position(v), 0u);
  device.Close();
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
}  // namespace tb
