/*
 * Renders sounds and music without a device and checks the samples themselves. The synth tests use
 * small parameter sets whose lengths and levels can be worked out by hand at 44100 Hz. The
 * catalogue test builds the default bank twice, once as floats and once stored at 16 bits while it
 * is made, and compares the two routes. The music test checks a generated loop's length, peak and
 * wrap.
 */
#include "engine/audio/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/MusicGen.h"
#include "engine/audio/SoundCatalogue.h"

namespace tb {
namespace {

TEST(Synth, SameParamsGiveSameSamplesAndSeedChangesNoise) {
  // Turns on slide, vibrato, both filters and repeat together, so state carried from one render
  // into the next would make the two differ.
  SynthParams p{.wave = Wave::Noise,
                .baseFreq = 300,
                .slide = -2,
                .vibratoDepth = 0.1f,
                .vibratoSpeed = 6,
                .sustain = 0.05f,
                .punch = 0.5f,
                .decay = 0.1f,
                .lowPass = 3000,
                .lowPassSweep = 1,
                .resonance = 0.4f,
                .highPass = 200,
                .repeat = 20,
                .seed = 5};
  const AudioClip a = Synthesize(p);
  const AudioClip b = Synthesize(p);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.samples, b.samples);
  p.seed = 6;
  EXPECT_NE(Synthesize(p).samples, a.samples);
}

TEST(Synth, EnvelopeLengthFollowsParams) {
  struct Case {
    SynthParams p;
    size_t frames;
  };
  // Length is attack + sustain + decay in seconds times 44100: 0.1 s and 0.2 s give 4410 + 8820.
  // Punch adds no frames, and an envelope of zero length gives an empty clip.
  const Case cases[] = {
      {{.attack = 0, .sustain = 0.1f, .decay = 0.2f}, 4410 + 8820},
      {{.wave = Wave::Sine, .attack = 0.01f, .sustain = 0, .decay = 0.05f}, 441 + 2205},
      {{.wave = Wave::Noise, .attack = 0.5f, .sustain = 0.25f, .punch = 1, .decay = 1}, 22050 + 11025 + 44100},
      {{.wave = Wave::Saw, .attack = 0, .sustain = 0, .decay = 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnvelopeFrames(c.p), c.frames);
    EXPECT_EQ(Synthesize(c.p).frames(), c.frames);
  }
  // A downward slide past minFreq ends the sound early: 1000 Hz at -4 octaves/s passes 500 Hz after 0.25 s.
  const AudioClip cut = Synthesize({.baseFreq = 1000, .minFreq = 500, .slide = -4, .sustain = 1, .decay = 0});
  // Uncut, the sustain alone would last 1 s.
  EXPECT_NEAR(cut.length(), 0.25f, 0.002f);
}

TEST(Synth, EnvelopeRisesThroughAttackAndEndsAtZero) {
  const AudioClip c = Synthesize(
      {.wave = Wave::Sine, .baseFreq = 1000, .attack = 0.1f, .sustain = 0.1f, .decay = 0.1f, .volume = 0.5f});
  auto peakIn = [&](float from, float to) {
    float m = 0;
    for (size_t i = static_cast<size_t>(from * 44100); i < static_cast<size_t>(to * 44100); ++i)
      m = std::max(m, std::abs(c.samples[i]));
    return m;
  };
  // At 1000 Hz a 10 ms window holds ten cycles, so its peak follows the envelope: about a tenth of
  // the way up in the first window, near full at the end of the attack.
  EXPECT_LT(peakIn(0, 0.01f), 0.1f * peakIn(0.09f, 0.1f));
  EXPECT_NEAR(c.Peak(), 0.5f, 1e-6);
  EXPECT_LT(peakIn(0.299f, 0.3f), 0.01f);  // linear decay: 1 % of the way from the end
}

TEST(SoundCatalogue, EveryClipIsAudibleAndWithinFullScale) {
  const ClipBank bank = ClipBank::BuildDefault();
  const char* expected[] = {"click",  "popup", "spin",     "reward",   "close",    "collect",  "grab",     "hit1",
                            "hit2",   "hit3",  "hit4",     "bossHit1", "bossHit2", "bossHit3", "girlHit1", "girlHit2",
                            "weapon", "item",  "treasure", "diamond",  "key",      "change",   "cheer1",   "cheer2",
                            "attack", "fall",  "win",      "lose",     kThemeClip};
  for (const char* name : expected) EXPECT_TRUE(bank.Has(name)) << name;
  // Together with the lookups above, the equal count means the bank holds these names and no
  // others; a clip added to the bank must be added to the list too.
  EXPECT_EQ(bank.size(), std::size(expected));
  for (const auto& [name, clip] : bank.clips()) {
    EXPECT_EQ(clip->name, name);
    EXPECT_GT(clip->length(), 0.03f) << name;
    EXPECT_LT(clip->length(), name == kThemeClip ? 17.0f : 2.5f) << name;
    EXPECT_GT(LoudestWindowDb(*clip), -30.0f) << name;
    EXPECT_LE(clip->Peak(), 1.0f) << name;
  }
  // Only hit1 to hit4 count, not bossHit or girlHit, whose names contain the same letters.
  EXPECT_EQ(bank.GetNumbered("hit").size(), 4u);
  EXPECT_EQ(bank.GetNumbered("bossHit").size(), 3u);
  // An unknown name is left out of the list rather than taking up an entry.
  EXPECT_EQ(bank.GetList({"cheer1", "missing", "cheer2"}).size(), 2u);
  EXPECT_EQ(bank.Get("missing"), nullptr);
  // Kept at 16 bits (as the run keeps it), every clip is its floats to the nearest step: nothing clipped.
  ClipBank stored = bank;
  // The float samples of bank are read again below, so storing this copy must leave the original's
  // clips as they are.
  stored.StoreAs16Bit();
  // Rendering again, each clip stored at 16 bits as it is made (as the run does), gives the same bank.
  const ClipBank early = ClipBank::BuildDefault(kAudioSampleRate, true);
  ASSERT_EQ(early.size(), bank.size());
  for (const auto& [name, clip] : stored.clips()) EXPECT_EQ(early.Get(name)->pcm, clip->pcm) << name;
  for (const auto& [name, clip] : bank.clips()) {
    const AudioClip& s = *stored.Get(name);
    ASSERT_EQ(s.frames(), clip->frames()) << name;
    EXPECT_TRUE(s.samples.empty()) << name;
    float worst = 0;
    for (size_t i = 0; i < s.frames(); ++i) worst = std::max(worst, std::fabs(s.Sample(i) - clip->samples[i]));
    // Rounding to the nearest step is off by at most half a step; the extra 1e-7 covers float
    // arithmetic.
    EXPECT_LE(worst, 0.5f / 32767 + 1e-7f) << name;
    EXPECT_NEAR(RmsDb(s), RmsDb(*clip), 0.01f) << name;
  }
}

TEST(Music, LoopLengthFollowsPatternAndSeamIsSmooth) {
  const MusicPattern m = CheerfulTheme();
  EXPECT_EQ(m.steps(), 64u);
  EXPECT_GE(m.length(), 8.0f);
  EXPECT_LE(m.length(), 16.0f);
  const AudioClip loop = GenerateMusic(m, "theme");
  // A step is rounded to whole frames before it is multiplied, so the loop is 64 equal steps. At
  // 120 bpm and 4 steps per beat, for example, 5512.5 becomes 5513.
  const size_t stepFrames = static_cast<size_t>(std::lround(60.0 * 44100 / (m.bpm * m.stepsPerBeat)));
  EXPECT_EQ(loop.frames(), 64 * stepFrames);
  EXPECT_NEAR(loop.Peak(), m.peak, 1e-5);
  // Tails wrap to the start, so the jump from the last sample to the first is no larger than a normal step.
  float maxStep = 0;
  for (size_t i = 1; i < loop.frames(); ++i)
    maxStep = std::max(maxStep, std::abs(loop.samples[i] - loop.samples[i - 1]));
  EXPECT_LE(std::abs(loop.samples.front() - loop.samples.back()), maxStep);
}

}  // namespace
}  // namespace tb
