// Mixer: a fixed set of voices, each playing one clip with a volume, a mute
// flag and a loop flag, summed through a limiter into a mono float buffer. The
// game thread starts and changes voices; the audio thread calls Mix. Both sides
// take one mutex for a few microseconds, which keeps the hand-over simple and
// never blocks the audio thread for long. A voice is named by a VoiceId with a
// generation, so a stale id (its voice since reused) does nothing.
//
// Nothing starts or stops with a step, which small speakers turn into a click:
// a voice eases in over kStartFadeFrames, a one-shot eases out over the last
// kEndFadeFrames of its clip, and a sound that is stopped or cut off by a new
// one on the same voice keeps sounding as a tail that fades out over
// kCutFadeFrames while the new one starts.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Limiter.h"

namespace tb {

inline constexpr int kStartFadeFrames = 64;  // about 1.5 ms: keeps a punch's attack
inline constexpr int kEndFadeFrames = 64;
inline constexpr int kCutFadeFrames = 256;  // about 6 ms
/// The master ceiling: -1.5 dBFS, so a written 16-bit mix peaks under -1 dBFS.
inline constexpr float kMasterCeiling = 0.841f;

struct VoiceId {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  bool valid() const { return index != UINT32_MAX; }
  bool operator==(const VoiceId&) const = default;
};

struct VoiceParams {
  float volume = 1.0f;
  bool mute = false;
  bool loop = false;
};

class Mixer {
 public:
  explicit Mixer(int voiceCount = 24, int sampleRate = kAudioSampleRate);

  /// Starts `clip` from its beginning. With a still-valid `reuse` the clip replaces what that voice plays;
  /// otherwise a free voice is taken (or, when all are busy, the oldest one-shot). Returns the voice.
  VoiceId Play(ClipRef clip, VoiceParams params, VoiceId reuse = {});
  void Stop(VoiceId id);
  void StopAll();
  /// True while the voice plays (a muted voice still plays).
  bool IsPlaying(VoiceId id) const;
  /// Changes volume, mute and loop of a playing voice; volume and mute glide over a few milliseconds.
  void Set(VoiceId id, VoiceParams params);
  /// Frames of its clip the voice has played (wrapping when it loops).
  size_t Position(VoiceId id) const;
  int ActiveVoices() const;
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  int sampleRate() const { return sampleRate_; }
  void SetMasterVolume(float v);
  float masterVolume() const;

  /// Audio thread: writes `frames` mono samples (overwrites `out`), limited to kMasterCeiling and
  /// late by latency() frames.
  void Mix(float* out, int frames);
  /// Frames the limiter delays the output.
  int latency() const { return limiter_.latency(); }
  /// Moves every voice on by `frames` without producing sound (silent runs keep clip timing).
  void Advance(int frames);

 private:
  // What a voice played before it was stopped or cut: sounds on, fading to silence.
  struct Tail {
    ClipRef clip;
    size_t pos = 0;
    float gain = 0.0f;
    float step = 0.0f;  // gain lost per frame
    bool loop = false;
    bool active = false;
  };
  struct Voice {
    ClipRef clip;
    size_t pos = 0;
    float gain = 0.0f;  // current, glides toward target
    float target = 0.0f;
    float glide = 0.0f;  // gain change per frame while gliding
    bool loop = false;
    bool active = false;
    uint32_t generation = 0;
    uint64_t started = 0;  // start order, for stealing
    // Two, so a source played again while its last cut still fades does not drop that fade.
    std::array<Tail, 2> tails;
    bool fading() const { return tails[0].active || tails[1].active; }
  };
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  static float TargetGain(const VoiceParams& p);
  // Turns what `v` plays into a fading tail (in a free slot, else over the quieter one); a replaced tail's
  // clip goes to `released`.
  static void CutToTail(Voice& v, std::vector<ClipRef>& released);
  void Step(int frames, float* out);
  static void RenderVoice(Voice& v, float* out, int frames);
  static void RenderTail(Tail& t, float* out, int frames);
  template <typename T>
  static void MixVoice(Voice& v, const T* s, size_t n, float* out, int frames);
  template <typename T>
  static void MixTail(Tail& t, const T* s, size_t n, float* out, int frames);

  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  int sampleRate_;
  float master_ = 1.0f;
  uint64_t serial_ = 0;
  Limiter limiter_;
};

}  // namespace tb
