/*
 * Holds the recipes of the sound effects and turns them, together with the music loop, into a
 * ClipBank of finished clips. A clip's name ties the parts together: it selects the kind in
 * KindOfClip, the kind gives the target level for MatchLoudness, and the bank files the clip under
 * that name. BuildDefault renders on several threads but fills the bank on the calling thread
 * alone. Loudness is matched on float samples, so conversion to 16 bits comes last. Clips are
 * handed out as shared references, which stay valid when the bank replaces its own entry.
 */
#include "engine/audio/SoundCatalogue.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <future>
#include <limits>

#include "engine/audio/MusicGen.h"

namespace tb {
namespace {

using W = Wave;

// A short plucked note of a fanfare or jingle.
SynthLayer Note(Wave wave, int midi, float at, float sustain, float decay, float volume, float duty = 0.3f) {
  // Attack, sustain and decay add up to the note's length, so a caller can see whether notes
  // overlap: sustain 0.05 and decay 0.25 last 0.304 s. The fields are named in the order
  // SynthParams declares them, as designated initializers require.
  return {SynthParams{.wave = wave,
                      .baseFreq = NoteFreq(midi),
                      .attack = 0.004f,
                      .sustain = sustain,
                      .punch = 0.3f,
                      .decay = decay,
                      .duty = duty,
                      .lowPass = 7000.0f,
                      .volume = volume},
          at};
}

// One hand clap of a crowd.
SynthLayer Clap(float at, uint32_t seed) {
  // The caller passes a different seed for each clap, so that the claps of a crowd do not repeat
  // the same noise.
  return {SynthParams{.wave = W::Noise,
                      .baseFreq = 900.0f,
                      .sustain = 0.006f,
                      .punch = 0.6f,
                      .decay = 0.05f,
                      .lowPass = 5000.0f,
                      .highPass = 900.0f,
                      .volume = 0.7f,
                      .seed = seed},
          at};
}

// A recipe reads best as a few dense lines.
// clang-format off
std::vector<SoundRecipe> MakeRecipes() {
  // Each entry is a name, its layers and the peak of their mix; a layer may end with its start
  // time in seconds. The name is more than a label: one that KindOfClip does not list is rendered
  // at the level of "other". The volumes set the balance between layers, while MatchLoudness
  // decides the final level.
  std::vector<SoundRecipe> r;

  // --- interface ---
  r.push_back({"click",
               {{SynthParams{.wave = W::Square, .baseFreq = 1000, .slide = -3, .sustain = 0.012f, .punch = 0.3f,
                             .decay = 0.045f, .lowPass = 6000, .highPass = 300, .volume = 1.0f}}},
               0.55f});
  // The triangle runs at twice the sine's frequency with the same slide, so the two stay an octave
  // apart while they rise.
  r.push_back({"popup",
               {{SynthParams{.wave = W::Sine, .baseFreq = 420, .slide = 4.5f, .sustain = 0.05f, .punch = 0.3f,
                             .decay = 0.12f, .volume = 1.0f}},
                {SynthParams{.wave = W::Triangle, .baseFreq = 840, .slide = 4.5f, .sustain = 0.04f, .decay = 0.1f,
                             .volume = 0.3f}}},
               0.7f});
  // The counterpart of "popup": the slide is negative, and the triangle lies an octave below the
  // sine, 380 Hz against 760 Hz.
  r.push_back({"close",
               {{SynthParams{.wave = W::Sine, .baseFreq = 760, .slide = -4, .sustain = 0.04f, .punch = 0.2f,
                             .decay = 0.1f, .volume = 1.0f}},
                {SynthParams{.wave = W::Triangle, .baseFreq = 380, .slide = -4, .sustain = 0.03f, .decay = 0.09f,
                             .volume = 0.3f}}},
               0.7f});
  {
    // A wheel's ratchet: ticks that slow down, over a soft whoosh.
    SoundRecipe spin{"spin",
                     {{SynthParams{.wave = W::Noise, .baseFreq = 300, .attack = 0.1f, .sustain = 0.3f,
                                   .decay = 0.6f, .lowPass = 1500, .lowPassSweep = -1.5f, .highPass = 300,
                                   .volume = 0.25f, .seed = 12}}},
                     0.55f};
    // The step expression advances the time by the current gap before widening the gap by 10%.
    // Ticks fall at 0, 0.045, 0.0945 s and so on; the fourteenth comes at about 1.10 s, after a
    // gap of 0.14 s, and its pitch has dropped from 1800 to 1410 Hz.
    float at = 0.0f, gap = 0.045f;
    for (int i = 0; i < 14; ++i, at += gap, gap *= 1.1f)
      spin.layers.push_back({SynthParams{.wave = W::Square, .baseFreq = 1800.0f - 30.0f * i, .slide = -10,
                                         .sustain = 0.004f, .punch = 0.5f, .decay = 0.03f, .duty = 0.3f,
                                         .lowPass = 6000, .highPass = 600, .volume = 1.0f},
                             at});
    r.push_back(std::move(spin));
  }
  r.push_back({"reward",
               {{SynthParams{.wave = W::Square, .baseFreq = 520, .slide = 2, .vibratoDepth = 0.02f,
                             .vibratoSpeed = 9, .sustain = 0.35f, .punch = 0.2f, .decay = 0.35f, .duty = 0.35f,
                             .lowPass = 7000, .repeat = 7, .volume = 1.0f}},
                {SynthParams{.wave = W::Sine, .baseFreq = 1568, .sustain = 0.12f, .decay = 0.3f, .arpMul = 1.5f,
                             .arpTime = 0.08f, .volume = 0.45f},
                 0.15f}},
               0.65f});
  // 988 Hz times 1.335 is about 1319 Hz, a step from B5 up to E6, a fourth.
  r.push_back({"collect",
               {{SynthParams{.wave = W::Square, .baseFreq = 988, .sustain = 0.06f, .punch = 0.5f, .decay = 0.28f,
                             .lowPass = 8000, .arpMul = 1.335f, .arpTime = 0.07f, .volume = 1.0f}}},
               0.55f});
  r.push_back({"grab",
               {{SynthParams{.wave = W::Square, .baseFreq = 330, .slide = 5, .sustain = 0.03f, .punch = 0.2f,
                             .decay = 0.07f, .duty = 0.3f, .lowPass = 3500, .volume = 1.0f}}},
               0.6f});

  // --- blows on stick men: a noise crack over a falling thump ---
  r.push_back({"hit1",
               {{SynthParams{.wave = W::Noise, .baseFreq = 300, .slide = -2, .sustain = 0.02f, .punch = 0.6f,
                             .decay = 0.14f, .lowPass = 4000, .volume = 0.8f, .seed = 21}},
                {SynthParams{.wave = W::Sine, .baseFreq = 180, .slide = -6, .sustain = 0.02f, .punch = 0.5f,
                             .decay = 0.1f, .volume = 0.7f}}},
               0.85f});
  // The numbered hits differ in seed, pitch and filtering so that blows in a row do not sound
  // alike. A further "hit5" would be found by GetNumbered("hit") and get the "blow" level without
  // other changes.
  r.push_back({"hit2",
               {{SynthParams{.wave = W::Noise, .baseFreq = 600, .slide = -3, .sustain = 0.01f, .punch = 0.8f,
                             .decay = 0.1f, .highPass = 400, .volume = 0.8f, .seed = 22}},
                {SynthParams{.wave = W::Square, .baseFreq = 220, .slide = -7, .sustain = 0.015f, .decay = 0.08f,
                             .duty = 0.4f, .lowPass = 1800, .volume = 0.5f}}},
               0.85f});
  r.push_back({"hit3",
               {{SynthParams{.wave = W::Noise, .baseFreq = 180, .slide = -1.5f, .sustain = 0.03f, .punch = 0.5f,
                             .decay = 0.18f, .lowPass = 2500, .resonance = 0.3f, .volume = 0.8f, .seed = 23}},
                {SynthParams{.wave = W::Sine, .baseFreq = 140, .slide = -5, .sustain = 0.03f, .punch = 0.6f,
                             .decay = 0.12f, .volume = 0.8f}}},
               0.85f});
  r.push_back({"hit4",
               {{SynthParams{.wave = W::Noise, .baseFreq = 900, .slide = -4, .sustain = 0.005f, .punch = 1.0f,
                             .decay = 0.08f, .highPass = 800, .volume = 0.7f, .seed = 24}},
                {SynthParams{.wave = W::Saw, .baseFreq = 300, .slide = -8, .sustain = 0.01f, .decay = 0.09f,
                             .lowPass = 2200, .volume = 0.5f}}},
               0.85f});

  // --- blows on the giant boss: lower and longer ---
  r.push_back({"bossHit1",
               {{SynthParams{.wave = W::Noise, .baseFreq = 120, .slide = -1, .sustain = 0.05f, .punch = 0.7f,
                             .decay = 0.3f, .lowPass = 1000, .resonance = 0.2f, .volume = 0.8f, .seed = 31}},
                {SynthParams{.wave = W::Sine, .baseFreq = 90, .slide = -3, .sustain = 0.05f, .punch = 0.6f,
                             .decay = 0.25f, .volume = 0.9f}}},
               0.9f});
  r.push_back({"bossHit2",
               {{SynthParams{.wave = W::Noise, .baseFreq = 200, .slide = -2, .sustain = 0.04f, .punch = 0.8f,
                             .decay = 0.28f, .lowPass = 2500, .volume = 0.8f, .seed = 32}},
                {SynthParams{.wave = W::Square, .baseFreq = 110, .slide = -4, .sustain = 0.04f, .decay = 0.2f,
                             .lowPass = 900, .volume = 0.6f}}},
               0.9f});
  r.push_back({"bossHit3",
               {{SynthParams{.wave = W::Noise, .baseFreq = 90, .sustain = 0.06f, .punch = 0.9f, .decay = 0.35f,
                             .lowPass = 1400, .resonance = 0.5f, .volume = 0.8f, .seed = 33}},
                {SynthParams{.wave = W::Saw, .baseFreq = 75, .slide = -2, .sustain = 0.05f, .decay = 0.3f,
                             .lowPass = 600, .volume = 0.7f}}},
               0.9f});

  // --- the girl: a high, wobbling "eep" ---
  r.push_back({"girlHit1",
               {{SynthParams{.wave = W::Sine, .baseFreq = 1100, .slide = -1.8f, .vibratoDepth = 0.04f,
                             .vibratoSpeed = 14, .attack = 0.01f, .sustain = 0.08f, .punch = 0.2f, .decay = 0.14f,
                             .volume = 0.8f}},
                {SynthParams{.wave = W::Noise, .baseFreq = 500, .sustain = 0.01f, .decay = 0.06f,
                             .highPass = 1200, .volume = 0.3f, .seed = 41}}},
               0.7f});
  r.push_back({"girlHit2",
               {{SynthParams{.wave = W::Triangle, .baseFreq = 1350, .slide = -3, .vibratoDepth = 0.05f,
                             .vibratoSpeed = 16, .attack = 0.005f, .sustain = 0.06f, .decay = 0.12f,
                             .volume = 0.8f}},
                {SynthParams{.wave = W::Noise, .baseFreq = 500, .sustain = 0.01f, .decay = 0.05f,
                             .highPass = 1500, .volume = 0.3f, .seed = 42}}},
               0.7f});

  // --- pickups ---
  r.push_back({"weapon",  // a blade's "shing"
               {{SynthParams{.wave = W::Noise, .baseFreq = 3000, .sustain = 0.02f, .punch = 0.5f, .decay = 0.25f,
                             .highPass = 4000, .volume = 0.5f, .seed = 51}},
                {SynthParams{.wave = W::Square, .baseFreq = 1760, .vibratoDepth = 0.01f, .vibratoSpeed = 30,
                             .sustain = 0.05f, .decay = 0.35f, .duty = 0.12f, .lowPass = 8000, .volume = 0.5f}},
                {SynthParams{.wave = W::Sine, .baseFreq = 2637, .sustain = 0.05f, .decay = 0.3f, .volume = 0.4f},
                 0.03f}},
               0.7f});
  r.push_back({"item",  // strength goes up
               {{SynthParams{.wave = W::Square, .baseFreq = 300, .slide = 3.5f, .vibratoDepth = 0.03f,
                             .vibratoSpeed = 12, .sustain = 0.15f, .punch = 0.2f, .decay = 0.2f, .duty = 0.4f,
                             .dutySweep = -0.8f, .lowPass = 6000, .volume = 1.0f}}},
               0.6f});
  // The notes G5, C6, E6, G6 and C7 start 0.06 s apart but last 0.3 s or more, so they pile up
  // into a ringing C major chord.
  r.push_back({"treasure",  // a rising sparkle
               {Note(W::Triangle, 79, 0.00f, 0.05f, 0.25f, 1.0f), Note(W::Triangle, 84, 0.06f, 0.05f, 0.25f, 1.0f),
                Note(W::Triangle, 88, 0.12f, 0.05f, 0.25f, 1.0f), Note(W::Triangle, 91, 0.18f, 0.05f, 0.3f, 1.0f),
                Note(W::Triangle, 96, 0.24f, 0.1f, 0.45f, 1.0f),
                {SynthParams{.wave = W::Noise, .baseFreq = 4000, .attack = 0.05f, .sustain = 0.2f, .decay = 0.4f,
                             .highPass = 6000, .volume = 0.25f, .seed = 61},
                 0.1f}},
               0.7f});
  // The pitches agree across layers: 1760 Hz times the arpeggio's 1.5 is 2640 Hz, next to the
  // third layer's 2637 Hz, and the second layer is the octave at 3520 Hz.
  r.push_back({"diamond",  // glassy ring
               {{SynthParams{.wave = W::Sine, .baseFreq = 1760, .vibratoDepth = 0.005f, .vibratoSpeed = 20,
                             .sustain = 0.05f, .punch = 0.5f, .decay = 0.5f, .arpMul = 1.5f, .arpTime = 0.07f,
                             .volume = 1.0f}},
                {SynthParams{.wave = W::Sine, .baseFreq = 3520, .sustain = 0.02f, .decay = 0.35f, .volume = 0.3f},
                 0.07f},
                {SynthParams{.wave = W::Triangle, .baseFreq = 2637, .sustain = 0.03f, .decay = 0.3f,
                             .volume = 0.4f},
                 0.14f}},
               0.7f});
  // Two strokes, C7 and then E7, the second 0.09 s later and with a longer decay.
  r.push_back({"key",  // ding-ding
               {{SynthParams{.wave = W::Square, .baseFreq = 2093, .sustain = 0.02f, .punch = 0.4f, .decay = 0.12f,
                             .duty = 0.2f, .lowPass = 9000, .volume = 0.5f}},
                {SynthParams{.wave = W::Square, .baseFreq = 2637, .sustain = 0.02f, .punch = 0.4f, .decay = 0.2f,
                             .duty = 0.2f, .lowPass = 9000, .volume = 0.5f},
                 0.09f}},
               0.55f});
  // The sine enters at 0.06 s, the same moment as the arpeggio's doubling, and at the doubled
  // pitch of 1046 Hz. Move both times together.
  r.push_back({"change",
               {{SynthParams{.wave = W::Triangle, .baseFreq = 523, .sustain = 0.05f, .punch = 0.2f, .decay = 0.15f,
                             .arpMul = 2, .arpTime = 0.06f, .volume = 1.0f}},
                {SynthParams{.wave = W::Sine, .baseFreq = 1046, .slide = 2, .sustain = 0.03f, .decay = 0.12f,
                             .volume = 0.4f},
                 0.06f}},
               0.65f});

  // --- crowd: a noise bed with "woo" whistles, or with claps ---
  r.push_back({"cheer1",
               {{SynthParams{.wave = W::Noise, .baseFreq = 250, .attack = 0.08f, .sustain = 0.5f, .decay = 0.6f,
                             .lowPass = 2600, .highPass = 500, .volume = 0.6f, .seed = 71}},
                {SynthParams{.wave = W::Sine, .baseFreq = 900, .slide = 1.2f, .vibratoDepth = 0.03f,
                             .vibratoSpeed = 7, .attack = 0.05f, .sustain = 0.3f, .decay = 0.3f, .volume = 0.35f},
                 0.1f},
                {SynthParams{.wave = W::Sine, .baseFreq = 1250, .slide = 0.8f, .vibratoDepth = 0.04f,
                             .vibratoSpeed = 6, .attack = 0.05f, .sustain = 0.25f, .decay = 0.35f, .volume = 0.3f},
                 0.25f}},
               0.7f});
  // The claps are 0.05 to 0.09 s apart on purpose: an even spacing would sound like one machine
  // instead of many hands. The noise bed is quieter than in "cheer1" to leave room for them.
  r.push_back({"cheer2",
               {{SynthParams{.wave = W::Noise, .baseFreq = 300, .attack = 0.06f, .sustain = 0.45f, .decay = 0.5f,
                             .lowPass = 3000, .highPass = 600, .volume = 0.25f, .seed = 72}},
                Clap(0.04f, 101), Clap(0.11f, 102), Clap(0.17f, 103), Clap(0.26f, 104), Clap(0.31f, 105),
                Clap(0.40f, 106), Clap(0.47f, 107), Clap(0.55f, 108), Clap(0.62f, 109), Clap(0.71f, 110),
                {SynthParams{.wave = W::Sine, .baseFreq = 1100, .slide = 1.0f, .vibratoDepth = 0.03f,
                             .vibratoSpeed = 8, .attack = 0.04f, .sustain = 0.25f, .decay = 0.25f, .volume = 0.3f},
                 0.05f}},
               0.7f});

  // --- battle moves and outcomes ---
  r.push_back({"attack",  // a whoosh: noise through a rising resonant low pass
               {{SynthParams{.wave = W::Noise, .baseFreq = 400, .slide = -1, .attack = 0.04f, .sustain = 0.04f,
                             .decay = 0.14f, .lowPass = 1200, .lowPassSweep = 3, .resonance = 0.5f,
                             .highPass = 250, .volume = 1.0f, .seed = 81}}},
               0.7f});
  // The thud's two layers start at 0.68 s, just before the whistle's 0.55 s sustain and 0.15 s
  // decay run out, so no gap opens between them. Changing the whistle's length means moving both.
  r.push_back({"fall",  // a falling whistle, then a thud
               {{SynthParams{.wave = W::Sine, .baseFreq = 1400, .slide = -1.6f, .vibratoDepth = 0.02f,
                             .vibratoSpeed = 7, .sustain = 0.55f, .decay = 0.15f, .volume = 0.6f}},
                {SynthParams{.wave = W::Noise, .baseFreq = 150, .sustain = 0.03f, .punch = 0.8f, .decay = 0.2f,
                             .lowPass = 900, .volume = 0.8f, .seed = 91},
                 0.68f},
                {SynthParams{.wave = W::Sine, .baseFreq = 110, .slide = -4, .sustain = 0.03f, .punch = 0.5f,
                             .decay = 0.18f, .volume = 0.8f},
                 0.68f}},
               0.75f});
  // The run steps by 0.12 s and the chord enters at 0.36 s. The low triangle C at time 0 lasts
  // 0.354 s and so fills the space under the run up to the chord. The top C is written out because
  // Note has no vibrato.
  r.push_back({"win",  // C E G, then a held C chord
               {Note(W::Square, 72, 0.00f, 0.07f, 0.06f, 0.7f), Note(W::Square, 76, 0.12f, 0.07f, 0.06f, 0.7f),
                Note(W::Square, 79, 0.24f, 0.07f, 0.06f, 0.7f),
                {SynthParams{.wave = W::Square, .baseFreq = NoteFreq(84), .vibratoDepth = 0.01f,
                             .vibratoSpeed = 6, .attack = 0.004f, .sustain = 0.45f, .punch = 0.3f, .decay = 0.4f,
                             .duty = 0.3f, .lowPass = 7000, .volume = 0.7f},
                 0.36f},
                Note(W::Triangle, 79, 0.36f, 0.45f, 0.4f, 0.5f), Note(W::Triangle, 76, 0.36f, 0.45f, 0.4f, 0.5f),
                Note(W::Triangle, 60, 0.0f, 0.3f, 0.05f, 0.5f), Note(W::Triangle, 48, 0.36f, 0.45f, 0.4f, 0.6f),
                {SynthParams{.wave = W::Noise, .baseFreq = 4000, .sustain = 0.1f, .decay = 0.4f, .highPass = 6000,
                             .volume = 0.2f, .seed = 95},
                 0.36f}},
               0.75f});
  // Four saw notes fall by semitones from G4 to E4, 0.3 s apart. The first three last 0.28 s each,
  // which leaves a short break between the wahs. The last is held with a slight downward slide,
  // doubled an octave lower by a triangle with the same slide.
  r.push_back({"lose",  // wah, wah, wah, waaah
               {{SynthParams{.wave = W::Saw, .baseFreq = NoteFreq(67), .attack = 0.02f, .sustain = 0.18f,
                             .decay = 0.08f, .lowPass = 1400, .resonance = 0.3f, .volume = 0.7f}},
                {SynthParams{.wave = W::Saw, .baseFreq = NoteFreq(66), .attack = 0.02f, .sustain = 0.18f,
                             .decay = 0.08f, .lowPass = 1400, .resonance = 0.3f, .volume = 0.7f},
                 0.3f},
                {SynthParams{.wave = W::Saw, .baseFreq = NoteFreq(65), .attack = 0.02f, .sustain = 0.18f,
                             .decay = 0.08f, .lowPass = 1400, .resonance = 0.3f, .volume = 0.7f},
                 0.6f},
                {SynthParams{.wave = W::Saw, .baseFreq = NoteFreq(64), .slide = -0.15f, .vibratoDepth = 0.03f,
                             .vibratoSpeed = 5, .attack = 0.02f, .sustain = 0.5f, .decay = 0.5f, .lowPass = 1400,
                             .lowPassSweep = -1, .resonance = 0.3f, .volume = 0.7f},
                 0.9f},
                {SynthParams{.wave = W::Triangle, .baseFreq = NoteFreq(52), .slide = -0.15f, .attack = 0.02f,
                             .sustain = 0.5f, .decay = 0.5f, .volume = 0.4f},
                 0.9f}},
               0.7f});
  return r;
}
// clang-format on

}  // namespace

// The returned name views a string literal, so it outlives the clip name passed in.
ClipKind KindOfClip(std::string_view n) {
  // Blows carry the battle; the swing, pickups and the jingles sit a little under them, the interface and
  // the hero's moves further down, and the music well below every effect.
  auto starts = [n](std::string_view p) { return n.substr(0, p.size()) == p; };
  if (n == kThemeClip) return {"music", -25.0f};
  // The prefix tests are case-sensitive, so "bossHit1" and "girlHit1" do not match "hit" and the
  // order of these tests does not affect them.
  if (starts("bossHit")) return {"bossBlow", -12.0f};
  if (starts("hit")) return {"blow", -13.0f};
  if (starts("girlHit")) return {"girl", -16.0f};
  if (starts("cheer")) return {"cheer", -17.0f};
  if (n == "attack") return {"swing", -16.0f};
  if (n == "win" || n == "lose") return {"jingle", -14.0f};
  if (n == "weapon" || n == "item" || n == "treasure" || n == "diamond" || n == "key" || n == "change")
    return {"pickup", -15.0f};
  if (n == "grab" || n == "fall") return {"move", -18.0f};
  if (n == "click" || n == "popup" || n == "close" || n == "spin" || n == "reward" || n == "collect")
    return {"interface", -17.0f};
  // A new recipe whose name matches nothing above ends up here, so give it a kind when adding it.
  return {"other", -17.0f};
}

namespace {
// Takes the mean of the squares, hence the factor 10 instead of 20 and no square root: an RMS of
// 0.5 is a mean square of 0.25, about -6 dB. Zero, or a value just below it from rounding in a
// running sum, gives -inf instead of an invalid logarithm.
float ToDb(double meanSquare) {
  return meanSquare > 0.0 ? static_cast<float>(10.0 * std::log10(meanSquare)) : -std::numeric_limits<float>::infinity();
}
}  // namespace

// Slides a window over the clip one sample at a time and keeps a running sum of squares, so the
// cost grows with the clip's length and not with the window's.
float LoudestWindowDb(const AudioClip& clip, float window, float* at) {
  const std::vector<float> s = clip.Decoded();
  if (at) *at = 0.0f;
  if (s.empty()) return -std::numeric_limits<float>::infinity();
  // The window is at least one sample and at most the whole clip; 0.05 s at 44100 Hz is 2205
  // samples. The empty clip has to be ruled out first, since clamp needs its lower bound not to
  // exceed the upper.
  const size_t w = std::clamp<size_t>(static_cast<size_t>(std::lround(window * clip.sampleRate)), 1, s.size());
  double sum = 0.0;
  for (size_t i = 0; i < w; ++i) sum += static_cast<double>(s[i]) * s[i];
  double best = sum;
  size_t bestEnd = w;
  for (size_t i = w; i < s.size(); ++i) {
    // The window now ends at sample i: its square comes in and that of sample i - w drops out.
    // Doubles keep the rounding error of this long chain of additions and subtractions small.
    sum += static_cast<double>(s[i]) * s[i] - static_cast<double>(s[i - w]) * s[i - w];
    // bestEnd is one past the window's last sample, so the start is bestEnd - w. The strict
    // comparison keeps the earliest of equally loud windows.
    if (sum > best) best = sum, bestEnd = i + 1;
  }
  if (at) *at = static_cast<float>(bestEnd - w) / static_cast<float>(clip.sampleRate);
  return ToDb(best / static_cast<double>(w));
}

// The average includes the quiet stretches, which suits a continuous loop; a short effect with a
// long tail would measure too low this way.
float RmsDb(const AudioClip& clip) {
  if (clip.empty()) return -std::numeric_limits<float>::infinity();
  double sum = 0.0;
  for (size_t i = 0; i < clip.frames(); ++i) sum += static_cast<double>(clip.Sample(i)) * clip.Sample(i);
  return ToDb(sum / static_cast<double>(clip.frames()));
}

// The result does not depend on the level the clip comes in with: both candidate gains shrink in
// proportion as the clip gets louder. It scales the float samples, so it has to run before
// StoreAs16Bit.
void MatchLoudness(AudioClip& clip, const ClipKind& kind) {
  const float now = kind.name == "music" ? RmsDb(clip) : LoudestWindowDb(clip);
  const float peak = clip.Peak();
  // A silent clip measures -inf and would ask for an infinite gain, so it is left as it is.
  if (!std::isfinite(now) || peak <= 0.0f) return;
  // The smaller gain wins, so a clip with sharp peaks may stay below its kind's loudness. A hit
  // measured at -19 dB with a target of -13 dB wants a gain of 2.0; if its peak is 0.5, the cap
  // allows only 1.78 and it ends about 1 dB short.
  const float gain = std::min(std::pow(10.0f, (kind.loudnessDb - now) / 20.0f), kClipPeakCap / peak);
  for (float& x : clip.samples) x *= gain;
}

// The recipe's name goes to the clip and also picks its kind, so renaming a recipe can change its
// loudness.
AudioClip RenderRecipe(const SoundRecipe& recipe, int sampleRate) {
  AudioClip clip = SynthesizeLayers(recipe.layers, recipe.name, recipe.peak, sampleRate);
  MatchLoudness(clip, KindOfClip(recipe.name));
  return clip;
}

// Built on the first call and kept until the program ends. The language makes this initialisation
// thread-safe, and callers may hold on to the reference.
const std::vector<SoundRecipe>& DefaultSoundRecipes() {
  static const std::vector<SoundRecipe> recipes = MakeRecipes();
  return recipes;
}

// A clip with a name already in the bank replaces the earlier one; references handed out before
// keep the old clip alive.
void ClipBank::Add(AudioClip clip) {
  // The name is copied because the clip that holds it is moved from in the next statement.
  std::string name = clip.name;
  clips_[std::move(name)] =
      std::make_shared<AudioClip>(std::move(clip));  // not const: StoreAs16Bit may convert it in place
}

void ClipBank::StoreAs16Bit() {
  for (auto& [name, ref] : clips_) {
    // A count of 1 means that the map holds the only reference. The test is meaningful only while
    // no other thread takes clips from the bank.
    if (ref.use_count() == 1) {
      // Nobody else holds it yet (the bank was just built): no copy of the floats.
      std::const_pointer_cast<AudioClip>(ref)->StoreAs16Bit();
      continue;
    }
    // Someone else may be playing this clip, so its samples must not change underneath them. A
    // copy is converted and takes over the map entry, while the holder keeps the old object.
    AudioClip c = *ref;
    c.StoreAs16Bit();
    ref = std::make_shared<const AudioClip>(std::move(c));
  }
}

// The map compares with std::less<>, so the lookup works on the string_view without building a
// string. Callers have to check for null.
ClipRef ClipBank::Get(std::string_view name) const {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    spdlog::warn("audio: no clip named {}", name);
    return nullptr;
  }
  return it->second;
}

// Results follow the order of the names, and a name given twice yields the clip twice. With
// missing names skipped, positions in the result need not match positions in the list.
std::vector<ClipRef> ClipBank::GetList(std::initializer_list<std::string_view> names) const {
  std::vector<ClipRef> out;
  for (std::string_view n : names)
    if (ClipRef c = Get(n)) out.push_back(std::move(c));
  return out;
}

// The order is that of text, not of numbers: a "hit10" would come before "hit2".
std::vector<ClipRef> ClipBank::GetNumbered(std::string_view prefix) const {
  std::vector<ClipRef> out;
  for (auto it = clips_.lower_bound(prefix); it != clips_.end(); ++it) {
    const std::string& n = it->first;
    // Names sharing a prefix are neighbours in the sorted map, so the first mismatch ends the
    // search. For "hit" the walk begins at "hit1" and stops at "item".
    if (n.compare(0, prefix.size(), prefix) != 0) break;
    // The size test drops a name equal to the prefix. The cast is needed because isdigit is
    // undefined for negative char values.
    if (n.size() > prefix.size() && std::isdigit(static_cast<unsigned char>(n[prefix.size()])))
      out.push_back(it->second);
  }
  return out;
}

ClipBank ClipBank::BuildDefault(int sampleRate, bool as16Bit) {
  // Clips are independent, so they render on a few threads, longest first, each worker taking the next
  // clip when done: start-up waits for about the music alone.
  const std::vector<SoundRecipe>& recipes = DefaultSoundRecipes();
  // The music gets its own thread and runs the same steps as an effect: render, match loudness,
  // then convert. The conversion has to stay last.
  auto music = std::async(std::launch::async, [sampleRate, as16Bit] {
    AudioClip loop = GenerateMusic(CheerfulTheme(), kThemeClip, sampleRate);
    MatchLoudness(loop, KindOfClip(kThemeClip));
    if (as16Bit) loop.StoreAs16Bit();
    return loop;
  });
  std::vector<size_t> order(recipes.size());
  std::vector<size_t> cost(recipes.size(), 0);
  for (size_t i = 0; i < recipes.size(); ++i) {
    order[i] = i;
    // The summed envelope lengths of the layers serve as an estimate of the rendering time.
    for (const SynthLayer& l : recipes[i].layers) cost[i] += EnvelopeFrames(l.params, sampleRate);
  }
  // Starting with the longest keeps a long clip from being picked up last, while the other worker
  // has nothing left to do. The order of equal costs is left open, which does not matter as
  // results are stored by recipe index.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });
  // Sized before the workers start and not resized afterwards, so each worker can write its own
  // element without a lock.
  std::vector<AudioClip> effects(recipes.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add gives every index to exactly one worker. Each worker stops at its first index past
    // the end, so the counter finishes above the recipe count.
    for (size_t k; (k = next.fetch_add(1)) < order.size();) {
      const SoundRecipe& r = recipes[order[k]];
      effects[order[k]] = RenderRecipe(r, sampleRate);
      if (as16Bit) effects[order[k]].StoreAs16Bit();
    }
  };
  // The calling thread works alongside this helper. The helper is declared after the data it uses:
  // if work() throws here, the future's destructor waits for the thread before that data goes
  // away.
  auto helper = std::async(std::launch::async, work);
  work();
  // Waits for the helper's last clip and passes on an exception from it. Reading the effects
  // before this point would race with the helper.
  helper.get();

  ClipBank bank;
  for (AudioClip& c : effects) bank.Add(std::move(c));
  // Blocks until the loop is ready. The clip was named kThemeClip when it was generated, and that
  // becomes its key.
  bank.Add(music.get());
  return bank;
}

}  // namespace tb
