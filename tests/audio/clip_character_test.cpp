// Each clip measured the way an ear would judge it: how loud it is next to its
// kind, where its energy sits in the spectrum, and which way its pitch goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/MusicGen.h"
#include "engine/audio/SoundCatalogue.h"
#include "game/foundation/GameClips.h"

namespace tb {
namespace {

// Power of `f` Hz over [from, to) seconds of the clip (Goertzel, Hann window).
double PowerAt(const AudioClip& c, double f, float from, float to) {
  const size_t a = static_cast<size_t>(from * c.sampleRate);
  const size_t b = std::min(c.frames(), static_cast<size_t>(to * c.sampleRate));
  if (b <= a + 1) return 0.0;
  const double w = 2.0 * std::cos(2.0 * std::numbers::pi * f / c.sampleRate);
  double s1 = 0, s2 = 0;
  const double n = static_cast<double>(b - a);
  for (size_t i = a; i < b; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i - a) / n);
    const double s0 = c.Sample(i) * hann + w * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - w * s1 * s2;
}

// The strongest frequency of a stretch, searched in 1/48-octave steps between `low` Hz and 8 kHz.
double Pitch(const AudioClip& c, float from, float to, double low = 100) {
  double best = 0, bestF = 0;
  for (double f = low; f < 8000; f *= std::exp2(1.0 / 48)) {
    const double p = PowerAt(c, f, from, to);
    if (p > best) best = p, bestF = f;
  }
  return bestF;
}

// Spectral centroid of the whole clip in Hz (100 Hz to 12 kHz, 1/12-octave bands weighted by width).
double Centroid(const AudioClip& c) {
  double num = 0, den = 0;
  for (double f = 100; f < 12000; f *= std::exp2(1.0 / 12)) {
    const double p = PowerAt(c, f, 0, c.length()) * f;  // bands widen with f
    num += p * f;
    den += p;
  }
  return den > 0 ? num / den : 0;
}

// Seconds from the start to the loudest 5 ms.
float TimeToPeak(const AudioClip& c) {
  const size_t w = static_cast<size_t>(0.005f * c.sampleRate);
  double best = -1;
  size_t at = 0;
  for (size_t i = 0; i + w <= c.frames(); i += w / 2) {
    double e = 0;
    for (size_t j = i; j < i + w; ++j) e += c.Sample(j) * c.Sample(j);
    if (e > best) best = e, at = i;
  }
  return static_cast<float>(at) / c.sampleRate;
}

bool Near(double f, double target, double cents = 60) { return std::fabs(1200.0 * std::log2(f / target)) < cents; }

TEST(ClipLoudness, EveryClipSitsAtItsKindsLoudnessAndUnderMinusOneDb) {
  for (const auto& [name, clip] : GameClips().clips()) {
    const ClipKind kind = KindOfClip(name);
    ASSERT_NE(kind.name, "other") << name;
    const float measured = kind.name == "music" ? RmsDb(*clip) : LoudestWindowDb(*clip);
    // Within half a decibel: nothing of a kind stands out, and the peak cap did not have to step in.
    EXPECT_NEAR(measured, kind.loudnessDb, 0.5f) << name;
    EXPECT_LT(20.0f * std::log10(clip->Peak()), -1.0f) << name;
  }
}

TEST(ClipLoudness, EffectsStandOverTheMusicWithoutDrowningIt) {
  const ClipBank& bank = GameClips();
  const float music = LoudestWindowDb(*bank.Get(kThemeClip));
  for (const auto& [name, clip] : bank.clips()) {
    if (name == kThemeClip) continue;
    const float over = LoudestWindowDb(*clip) - music;
    EXPECT_GE(over, 2.0f) << name;   // heard through the music
    EXPECT_LE(over, 12.0f) << name;  // not a jolt
  }
}

TEST(ClipCharacter, EachClipSoundsLikeWhatItStandsFor) {
  const ClipBank& bank = GameClips();
  auto clip = [&](const char* n) { return *bank.Get(n); };
  // Punches: a thud, its energy low, at full strength within 30 ms, over in well under half a second.
  for (const char* n : {"hit1", "hit2", "hit3", "hit4", "bossHit1", "bossHit2", "bossHit3"}) {
    const AudioClip c = clip(n);
    EXPECT_LT(Centroid(c), 2500) << n;
    EXPECT_LT(TimeToPeak(c), 0.03f) << n << " peaks at " << TimeToPeak(c);
    EXPECT_LT(c.length(), 0.45f) << n;
  }
  // Boss blows are lower than blows on stick men.
  for (const char* boss : {"bossHit1", "bossHit2", "bossHit3"})
    for (const char* hit : {"hit1", "hit2", "hit3", "hit4"})
      EXPECT_LT(Centroid(clip(boss)), Centroid(clip(hit)))
          << boss << " " << Centroid(clip(boss)) << " " << hit << " " << Centroid(clip(hit));
  // The sword: bright metal that rings on.
  const AudioClip sword = clip("weapon");
  EXPECT_GT(Centroid(sword), 2500);
  EXPECT_GE(sword.length(), 0.3f);
  // The coin: two bright tones a fourth apart, B5 then E6.
  const AudioClip coin = clip("collect");
  EXPECT_TRUE(Near(Pitch(coin, 0.0f, 0.06f), 987.8)) << Pitch(coin, 0.0f, 0.06f);
  EXPECT_TRUE(Near(Pitch(coin, 0.08f, 0.2f), 1318.5)) << Pitch(coin, 0.08f, 0.2f);
  // The pop-up rises; the close falls.
  EXPECT_GT(Pitch(clip("popup"), 0.08f, 0.12f), 1.2 * Pitch(clip("popup"), 0.0f, 0.03f));
  EXPECT_LT(Pitch(clip("close"), 0.06f, 0.1f), 0.85 * Pitch(clip("close"), 0.0f, 0.03f));
  // The win fanfare's tune (over its bass) climbs C5 E5 G5 and holds C6.
  const AudioClip win = clip("win");
  const double fanfare[] = {Pitch(win, 0.0f, 0.1f, 400), Pitch(win, 0.12f, 0.22f, 400), Pitch(win, 0.24f, 0.34f, 400),
                            Pitch(win, 0.4f, 0.7f, 400)};
  const double notes[] = {523.3, 659.3, 784.0, 1046.5};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(fanfare[i], notes[i])) << i << ": " << fanfare[i];
  // The loss steps down by semitones, G4 to E4, and sags at the end.
  const AudioClip lose = clip("lose");
  EXPECT_TRUE(Near(Pitch(lose, 0.02f, 0.2f), 392.0)) << Pitch(lose, 0.02f, 0.2f);
  EXPECT_TRUE(Near(Pitch(lose, 0.92f, 1.1f), 329.6)) << Pitch(lose, 0.92f, 1.1f);
  EXPECT_LT(Pitch(lose, 1.5f, 1.8f), Pitch(lose, 0.92f, 1.1f));
}

TEST(ClipCharacter, TheMusicLoopHasNoSeam) {
  const AudioClip& loop = *GameClips().Get(kThemeClip);
  // The wrap is no bigger a jump than the loop makes anywhere else...
  float maxStep = 0;
  for (size_t i = 1; i < loop.frames(); ++i)
    maxStep = std::max(maxStep, std::fabs(loop.Sample(i) - loop.Sample(i - 1)));
  EXPECT_LE(std::fabs(loop.Sample(0) - loop.Sample(loop.frames() - 1)), maxStep);
  // ...and the loop on repeat is the tune written out twice: the second half of a twice-as-long rendering (whose
  // first half's ringing notes carry over into it) is the loop, sample for sample.
  MusicPattern twice = CheerfulTheme();
  for (auto* line : {&twice.lead, &twice.bass}) line->insert(line->end(), line->begin(), line->end());
  twice.drums += twice.drums;
  AudioClip longer = GenerateMusic(twice, "twice");
  MatchLoudness(longer, KindOfClip(kThemeClip));
  ASSERT_EQ(longer.frames(), 2 * loop.frames());
  float worst = 0;
  for (size_t i = 0; i < loop.frames(); ++i)
    worst = std::max(worst, std::fabs(longer.samples[loop.frames() + i] - loop.Sample(i)));
  EXPECT_LT(worst, 1e-3f);
}

}  // namespace
}  // namespace tb
