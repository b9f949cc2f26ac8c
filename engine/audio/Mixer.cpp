/*
 * Mixes a fixed pool of voices, each with up to two fading tails, into one mono buffer. Play, Stop
 * and Set only change voice state under the mutex; Mix later walks that state through Step,
 * applies the master volume and runs the limiter. Advance takes the same walk with a null buffer,
 * so positions and endings keep time without sound. Clips that are replaced or stopped are handed
 * to a local `released` list, so their memory is freed by the calling thread after the lock is
 * dropped.
 */
#include "engine/audio/Mixer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace tb {
namespace {
// Full-scale gain change takes this many frames (about 6 ms), so mute and volume changes do not click.
constexpr float kGainGlide = 1.0f / 256.0f;
}  // namespace

Mixer::Mixer(int voiceCount, int sampleRate)
    : voices_(static_cast<size_t>(std::max(1, voiceCount))),
      sampleRate_(sampleRate),
      limiter_(sampleRate, kMasterCeiling) {}

float Mixer::TargetGain(const VoiceParams& p) { return p.mute ? 0.0f : std::max(0.0f, p.volume); }

Mixer::Voice* Mixer::Find(VoiceId id) {
  // An id matches until its voice is started again, even after the sound has ended, so a source
  // can get its finished voice back.
  if (!id.valid() || id.index >= voices_.size()) return nullptr;
  Voice& v = voices_[id.index];
  return v.generation == id.generation ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

VoiceId Mixer::Play(ClipRef clip, VoiceParams params, VoiceId reuse) {
  std::vector<ClipRef> released;  // freed after the lock
  VoiceId id;
  {
    std::lock_guard lock(mutex_);
    Voice* v = Find(reuse);
    if (!v) {
      // A voice that is silent, tail and all; else one whose tail still fades; else the oldest one-shot
      // (or the oldest loop when all loop).
      auto freeIt =
          std::find_if(voices_.begin(), voices_.end(), [](const Voice& x) { return !x.active && !x.fading(); });
      if (freeIt == voices_.end())
        freeIt = std::find_if(voices_.begin(), voices_.end(), [](const Voice& x) { return !x.active; });
      if (freeIt == voices_.end()) {
        auto older = [](const Voice& a, const Voice& b) {
          // One-shots order before loops whatever their age, so music is cut only when every voice
          // loops.
          if (a.loop != b.loop) return !a.loop;
          return a.started < b.started;
        };
        freeIt = std::min_element(voices_.begin(), voices_.end(), older);
        spdlog::debug("audio: all voices busy, cutting {}", freeIt->clip ? freeIt->clip->name : "");
      }
      v = &*freeIt;
    }
    // Must come before the fields below are overwritten, since the tail copies the old clip,
    // position and gain.
    CutToTail(*v, released);
    // Makes every earlier id for this voice stale, including the one passed as `reuse`.
    ++v->generation;
    released.push_back(std::exchange(v->clip, std::move(clip)));
    v->pos = 0;
    v->target = TargetGain(params);
    v->gain = 0.0f;
    // The step scales with the target so the ease-in takes 64 frames at ordinary volumes: a target
    // of 0.5 rises by 1/128 per frame. The floor keeps the step above zero for a muted start.
    v->glide = std::max(v->target / kStartFadeFrames, 1e-6f);
    v->loop = params.loop;
    // A null or empty clip never becomes active. MixVoice relies on this: a loop of zero frames
    // would make no progress and never return.
    v->active = v->clip && !v->clip->empty();
    v->started = ++serial_;
    id = {static_cast<uint32_t>(v - voices_.data()), v->generation};
  }
  return id;
}

void Mixer::CutToTail(Voice& v, std::vector<ClipRef>& released) {
  // A voice at zero gain, such as a muted one, is already silent and needs no fade.
  if (!v.active || !v.clip || v.gain <= 0.0f) return;
  Tail* slot = &v.tails[0];
  // Picks an inactive slot if there is one, else the quieter tail, whose loss is heard least.
  for (Tail& t : v.tails)
    if (!t.active || (slot->active && t.gain < slot->gain)) slot = &t;
  if (slot->clip) released.push_back(std::move(slot->clip));
  *slot = Tail{v.clip, v.pos, v.gain, v.gain / kCutFadeFrames, v.loop, true};
}

void Mixer::Stop(VoiceId id) {
  // Declared before the lock so that it is destroyed after it: the clips are freed once the mutex
  // is released.
  std::vector<ClipRef> released;
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) {
    // Needs the voice still active and holding its clip, so it goes before both are cleared.
    CutToTail(*v, released);
    v->active = false;
    released.push_back(std::move(v->clip));
  }
}

void Mixer::StopAll() {
  std::vector<ClipRef> released;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    CutToTail(v, released);
    v.active = false;
    if (v.clip) released.push_back(std::move(v.clip));
  }
}

bool Mixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v && v->active;
}

void Mixer::Set(VoiceId id, VoiceParams params) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) {
    v->target = TargetGain(params);
    // Replaces the start fade's step, so a change made during the ease-in continues at this rate
    // from the current gain.
    v->glide = kGainGlide;
    v->loop = params.loop;
  }
}

size_t Mixer::Position(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v ? v->pos : 0;
}

int Mixer::ActiveVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::SetMasterVolume(float v) {
  std::lock_guard lock(mutex_);
  master_ = std::max(0.0f, v);
}

float Mixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void Mixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + frames, 0.0f);
  std::lock_guard lock(mutex_);
  Step(frames, out);
  // Applied ahead of the limiter, so the ceiling holds at any master volume.
  if (master_ != 1.0f)
    for (int i = 0; i < frames; ++i) out[i] *= master_;
  limiter_.Process(out, frames);
}

void Mixer::Advance(int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  Step(frames, nullptr);
}

// Runs every voice and tail for `frames`; adds into `out` when given. Clips stay referenced when a voice
// ends so that no memory is freed on the audio thread.
void Mixer::Step(int frames, float* out) {
  for (Voice& v : voices_) {
    for (Tail& t : v.tails)
      if (t.active) RenderTail(t, out, frames);
    if (v.active) RenderVoice(v, out, frames);
  }
}

namespace {
// Gain of the one-shot end fade at `pos` of a clip of `n` frames (1 before the last kEndFadeFrames).
inline float EndFade(size_t pos, size_t n) {
  const size_t left = n - pos;
  return left >= static_cast<size_t>(kEndFadeFrames) ? 1.0f
                                                     : static_cast<float>(left) / static_cast<float>(kEndFadeFrames);
}

// A clip's samples as floats: float clips as they are, stored ones scaled from 16 bits.
inline float At(const float* s, size_t i) { return s[i]; }
inline float At(const int16_t* s, size_t i) { return s[i] * (1.0f / kPcm16Scale); }
}  // namespace

template <typename T>
void Mixer::MixVoice(Voice& v, const T* s, size_t n, float* out, int frames) {
  // Where the end fade begins: 936 for a one-shot of 1000 frames, 0 for one shorter than the fade,
  // and `n` for a loop, which has none.
  const size_t fadeFrom = v.loop || n < static_cast<size_t>(kEndFadeFrames) ? (v.loop ? n : 0) : n - kEndFadeFrames;
  int i = 0;
  while (i < frames) {
    // The end is noticed only when more frames are wanted, so a clip that finishes exactly with a
    // block stays active until the next one.
    if (v.pos >= n) {
      if (!v.loop) {
        v.active = false;
        return;
      }
      v.pos = 0;
    }
    // Runs stop at the clip's end or the block's: 10 frames before a loop's end, a block of 32 is
    // done as 10 and then 22.
    const int run = static_cast<int>(std::min<size_t>(n - v.pos, static_cast<size_t>(frames - i)));
    if (!out) {
      // Nothing is heard, so the gain jumps to its target instead of gliding.
      v.gain = v.target;
    } else {
      const T* src = s + v.pos;
      float* dst = out + i;
      int j = 0;
      // Glide while the gain moves, then a plain multiply-add up to the end fade.
      for (; j < run && v.gain != v.target; ++j) {
        const float d = v.target - v.gain;
        // Landing exactly on the target ends the glide, as the loop condition compares for
        // equality.
        v.gain = std::abs(d) <= v.glide ? v.target : v.gain + (d > 0 ? v.glide : -v.glide);
        dst[j] += At(src, j) * v.gain * (v.loop ? 1.0f : EndFade(v.pos + j, n));
      }
      const float g = v.gain;
      // A muted voice skips the sums, but its position still moves on below, so unmuting picks up
      // in time.
      if (g != 0.0f) {
        // At position 900 of 1000 with a run of 100, 36 frames are plain and 64 fade. The lower
        // bound `j` covers a glide that has already run into the fade.
        const int plainEnd = static_cast<int>(std::clamp<size_t>(fadeFrom > v.pos ? fadeFrom - v.pos : 0, j, run));
        for (; j < plainEnd; ++j) dst[j] += At(src, j) * g;
        for (; j < run; ++j) dst[j] += At(src, j) * g * EndFade(v.pos + j, n);
      }
    }
    v.pos += static_cast<size_t>(run);
    i += run;
  }
}

template <typename T>
void Mixer::MixTail(Tail& t, const T* s, size_t n, float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (t.pos >= n) {
      if (!t.loop) break;
      t.pos = 0;
    }
    // The step was set to 1/256 of the gain at the cut, so the fade lasts the same time however
    // loud the sound was.
    t.gain -= t.step;
    if (t.gain <= 0.0f) break;
    out[i] += At(s, t.pos) * t.gain * (t.loop ? 1.0f : EndFade(t.pos, n));
    ++t.pos;
  }
  // Also catches a one-shot whose last frame fell on the block's end; a looping tail ends by gain
  // alone.
  if (t.gain <= 0.0f || (!t.loop && t.pos >= n)) t.active = false;
}

void Mixer::RenderVoice(Voice& v, float* out, int frames) {
  const AudioClip& c = *v.clip;
  // The storage form is chosen once per block, which keeps the test out of the sample loops.
  if (c.samples.empty())
    MixVoice(v, c.pcm.data(), c.pcm.size(), out, frames);
  else
    MixVoice(v, c.samples.data(), c.samples.size(), out, frames);
}

void Mixer::RenderTail(Tail& t, float* out, int frames) {
  if (!out) {
    // With no output there is nothing to fade. The clip reference stays until the slot is reused,
    // so nothing is freed here.
    t.active = false;
    return;
  }
  const AudioClip& c = *t.clip;
  if (c.samples.empty())
    MixTail(t, c.pcm.data(), c.pcm.size(), out, frames);
  else
    MixTail(t, c.samples.data(), c.samples.size(), out, frames);
}

}  // namespace tb
