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
    : voices_(static_cast<size_t>(std::max(1, voiceCount))), sampleRate_(sampleRate) {}

float Mixer::TargetGain(const VoiceParams& p) { return p.mute ? 0.0f : std::max(0.0f, p.volume); }

Mixer::Voice* Mixer::Find(VoiceId id) {
  if (!id.valid() || id.index >= voices_.size()) return nullptr;
  Voice& v = voices_[id.index];
  return v.generation == id.generation ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

VoiceId Mixer::Play(ClipRef clip, VoiceParams params, VoiceId reuse) {
  ClipRef old;  // released after the lock
  VoiceId id;
  {
    std::lock_guard lock(mutex_);
    Voice* v = Find(reuse);
    if (!v) {
      auto freeIt = std::find_if(voices_.begin(), voices_.end(), [](const Voice& x) { return !x.active; });
      if (freeIt == voices_.end()) {
        // Every voice busy: cut the oldest one-shot, or the oldest loop when all loop.
        auto older = [](const Voice& a, const Voice& b) {
          if (a.loop != b.loop) return !a.loop;
          return a.started < b.started;
        };
        freeIt = std::min_element(voices_.begin(), voices_.end(), older);
        spdlog::debug("audio: all voices busy, cutting {}", freeIt->clip ? freeIt->clip->name : "");
      }
      v = &*freeIt;
    }
    ++v->generation;
    old = std::exchange(v->clip, std::move(clip));
    v->pos = 0;
    v->target = TargetGain(params);
    v->gain = v->target;
    v->loop = params.loop;
    v->active = v->clip && !v->clip->empty();
    v->started = ++serial_;
    id = {static_cast<uint32_t>(v - voices_.data()), v->generation};
  }
  return id;
}

void Mixer::Stop(VoiceId id) {
  ClipRef old;
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) {
    v->active = false;
    old = std::move(v->clip);
  }
}

void Mixer::StopAll() {
  std::vector<ClipRef> old;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    v.active = false;
    if (v.clip) old.push_back(std::move(v.clip));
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
  for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i] * master_, -1.0f, 1.0f);
}

void Mixer::Advance(int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  Step(frames, nullptr);
}

// Runs every active voice for `frames`; adds into `out` when given. The clip stays referenced when a voice
// ends so that no memory is freed on the audio thread.
void Mixer::Step(int frames, float* out) {
  for (Voice& v : voices_) {
    if (!v.active) continue;
    const std::vector<float>& s = v.clip->samples;
    const size_t n = s.size();
    int i = 0;
    while (i < frames) {
      if (v.pos >= n) {
        if (!v.loop) {
          v.active = false;
          break;
        }
        v.pos = 0;
      }
      const int run = static_cast<int>(std::min<size_t>(n - v.pos, static_cast<size_t>(frames - i)));
      if (out) {
        const float* src = s.data() + v.pos;
        float* dst = out + i;
        int j = 0;
        // Glide while the gain moves, then a plain multiply-add.
        for (; j < run && v.gain != v.target; ++j) {
          const float d = v.target - v.gain;
          v.gain = std::abs(d) <= kGainGlide ? v.target : v.gain + (d > 0 ? kGainGlide : -kGainGlide);
          dst[j] += src[j] * v.gain;
        }
        const float g = v.gain;
        if (g != 0.0f)
          for (; j < run; ++j) dst[j] += src[j] * g;
      } else {
        v.gain = v.target;
      }
      v.pos += static_cast<size_t>(run);
      i += run;
    }
  }
}

}  // namespace tb
