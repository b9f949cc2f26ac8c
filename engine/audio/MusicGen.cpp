/*
 * Renders a step pattern into one looping clip and supplies the built-in tune. GenerateMusic sizes
 * a silent buffer of whole steps, adds the lead, the bass and the drums to it in turn, and scales
 * the sum once at the end. Notes and drum hits all go through MixWrapped, which folds whatever
 * passes the buffer's end back onto its start, so the buffer must have its final length before the
 * first note is mixed.
 */
#include "engine/audio/MusicGen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace tb {

// A line shorter than the longest one is silent for the remaining steps. Three empty lines give 0,
// for which GenerateMusic returns a clip without samples.
size_t MusicPattern::steps() const { return std::max({lead.size(), bass.size(), drums.size()}); }

// Uses the unrounded step time: 64 steps at 124 bpm and 2 steps per beat give 64 * 60 / 248, about
// 15.48 s. GenerateMusic rounds each step to whole frames, so the rendered loop can differ by up
// to half a frame per step.
float MusicPattern::length() const {
  if (bpm <= 0 || stepsPerBeat <= 0) return 0.0f;
  return static_cast<float>(steps()) * 60.0f / (bpm * static_cast<float>(stepsPerBeat));
}

namespace {

// Adds `clip` scaled by `gain` at `offset`, wrapping past the end of the loop.
void MixWrapped(std::vector<float>& loop, const AudioClip& clip, size_t offset, float gain) {
  const size_t n = loop.size();
  if (n == 0) return;
  size_t at = offset % n;
  for (size_t i = 0; i < clip.samples.size();) {
    // A run ends at the clip's end or the loop's end, whichever comes first. Later runs start at
    // frame 0, so a clip longer than the loop goes round more than once.
    const size_t run = std::min(clip.samples.size() - i, n - at);
    for (size_t j = 0; j < run; ++j) loop[at + j] += clip.samples[i + j] * gain;
    i += run;
    at = 0;
  }
}

// Plays one melodic line: each note lasts until the next note or rest.
void RenderLine(std::vector<float>& loop, const std::vector<int>& line, const SynthParams& voice, float gain,
                size_t stepFrames, int sampleRate) {
  std::map<std::pair<int, size_t>, AudioClip> cache;  // (note, steps) -> rendered note
  const float stepSeconds = static_cast<float>(stepFrames) / static_cast<float>(sampleRate);
  for (size_t s = 0; s < line.size(); ++s) {
    const int note = line[s];
    // kRest and kHold are both negative, so neither starts a note; a hold at the start of the line
    // or after a rest is silent.
    if (note < 0) continue;
    size_t len = 1;
    while (s + len < line.size() && line[s + len] == MusicPattern::kHold) ++len;
    auto key = std::make_pair(note, len);
    auto it = cache.find(key);
    if (it == cache.end()) {
      SynthParams p = voice;
      p.baseFreq = NoteFreq(note);
      const float held = stepSeconds * static_cast<float>(len);
      // Attack plus sustain take 60% of the held time and decay adds 55%, so a note rings about
      // 15% into the next. Two steps at 124 bpm hold 0.484 s: with a 0.005 s attack, sustain is
      // 0.285 s and decay 0.266 s. The clamp covers an attack longer than the 60%.
      p.sustain = std::max(0.0f, held * 0.6f - p.attack);
      p.decay = held * 0.55f;
      p.volume = 1.0f;
      it = cache.emplace(key, Synthesize(p, {}, sampleRate)).first;
    }
    MixWrapped(loop, it->second, s * stepFrames, gain);
  }
}

SynthParams Kick() {
  SynthParams p;
  p.wave = Wave::Sine;
  p.baseFreq = 160.0f;
  p.slide = -9.0f;
  p.sustain = 0.02f;
  p.punch = 0.5f;
  p.decay = 0.16f;
  p.volume = 1.0f;
  return p;
}

SynthParams Snare() {
  SynthParams p;
  p.wave = Wave::Noise;
  p.baseFreq = 400.0f;
  p.sustain = 0.01f;
  p.punch = 0.4f;
  p.decay = 0.13f;
  p.highPass = 900.0f;
  p.lowPass = 7000.0f;
  p.volume = 0.7f;
  p.seed = 7;
  return p;
}

SynthParams Hat() {
  SynthParams p;
  p.wave = Wave::Noise;
  p.baseFreq = 2000.0f;
  p.sustain = 0.005f;
  p.decay = 0.035f;
  p.highPass = 7000.0f;
  p.volume = 0.35f;
  p.seed = 11;
  return p;
}

}  // namespace

AudioClip GenerateMusic(const MusicPattern& pattern, std::string name, int sampleRate) {
  AudioClip out;
  out.name = std::move(name);
  out.sampleRate = sampleRate;
  const size_t steps = pattern.steps();
  if (steps == 0 || pattern.bpm <= 0 || pattern.stepsPerBeat <= 0) return out;
  // Rounded once and then used for every offset, so the lines cannot drift apart. At 44100 Hz, 124
  // bpm and 2 steps per beat this is 10669 frames.
  const size_t stepFrames =
      static_cast<size_t>(std::lround(60.0 * sampleRate / (static_cast<double>(pattern.bpm) * pattern.stepsPerBeat)));
  out.samples.assign(steps * stepFrames, 0.0f);

  RenderLine(out.samples, pattern.lead, pattern.leadVoice, pattern.leadGain, stepFrames, sampleRate);
  RenderLine(out.samples, pattern.bass, pattern.bassVoice, pattern.bassGain, stepFrames, sampleRate);

  const AudioClip kick = Synthesize(Kick(), {}, sampleRate);
  const AudioClip snare = Synthesize(Snare(), {}, sampleRate);
  const AudioClip hat = Synthesize(Hat(), {}, sampleRate);
  for (size_t s = 0; s < pattern.drums.size(); ++s) {
    const char c = pattern.drums[s];
    const size_t at = s * stepFrames;
    if (c == 'k' || c == 'K') MixWrapped(out.samples, kick, at, pattern.drumGain);
    if (c == 's' || c == 'S') MixWrapped(out.samples, snare, at, pattern.drumGain);
    // The capitals also match the kick or snare test above, so they add two clips on one step.
    if (c == 'h' || c == 'K' || c == 'S') MixWrapped(out.samples, hat, at, pattern.drumGain);
  }
  out.Normalize(pattern.peak);
  return out;
}

MusicPattern CheerfulTheme() {
  constexpr int H = MusicPattern::kHold;
  constexpr int R = MusicPattern::kRest;
  MusicPattern m;
  m.bpm = 124.0f;
  m.stepsPerBeat = 2;
  // C  G  Am  F  |  C  G  F  G
  m.lead = {
      76, 79, 84, H,  83, 79, 76, 79,  //
      74, 79, 83, H,  81, 79, 74, H,   //
      72, 76, 81, H,  79, 76, 72, 76,  //
      77, 81, 84, H,  81, H,  79, R,   //
      76, 79, 84, H,  86, 84, 83, 79,  //
      83, H,  86, 83, 79, H,  81, 83,  //
      84, 81, 77, 81, 84, H,  86, 84,  //
      83, H,  81, H,  79, H,  74, R,   //
  };
  // All three lines hold 64 steps. No bass step is a hold, so each bass note is one step long.
  m.bass = {
      48, R, 48, 60, 48, R,  55, 60,  //
      43, R, 43, 55, 43, R,  50, 55,  //
      45, R, 45, 57, 45, R,  52, 57,  //
      41, R, 41, 53, 41, R,  48, 53,  //
      48, R, 48, 60, 48, R,  55, 60,  //
      43, R, 43, 55, 43, R,  50, 55,  //
      41, R, 41, 53, 41, R,  48, 53,  //
      43, R, 43, 55, 43, 47, 50, 55,  //
  };
  m.drums =
      "KhShKhSh"
      "KhShKhSh"
      "KhShKhSh"
      "KhShKKSh"
      "KhShKhSh"
      "KhShKhSh"
      "KhShKhSh"
      "KhShKSSS";

  m.leadVoice.wave = Wave::Square;
  m.leadVoice.duty = 0.25f;
  m.leadVoice.attack = 0.005f;
  m.leadVoice.punch = 0.3f;
  m.leadVoice.vibratoDepth = 0.004f;
  m.leadVoice.vibratoSpeed = 5.5f;
  m.leadVoice.lowPass = 4500.0f;

  m.bassVoice.wave = Wave::Saw;
  m.bassVoice.attack = 0.004f;
  m.bassVoice.punch = 0.25f;
  m.bassVoice.lowPass = 900.0f;
  m.bassVoice.resonance = 0.3f;
  return m;
}

}  // namespace tb
