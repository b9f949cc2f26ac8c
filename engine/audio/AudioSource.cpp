/*
 * Turns a component's settings and enable events into calls on the current device's Mixer. Play
 * stores the voice id and the parameters it sent, and the later Stop, isPlaying and Apply calls
 * work on that id. The mixer is held weakly, so these calls do nothing once it is gone.
 */
#include "engine/audio/AudioSource.h"

#include <spdlog/spdlog.h>

#include "engine/audio/AudioDevice.h"

namespace tb {
namespace {
AudioSource::PlayObserver& Observer() {
  // Built on first use, so it is ready even if called during static initialisation.
  static AudioSource::PlayObserver observer;
  return observer;
}
}  // namespace

void AudioSource::SetPlayObserver(PlayObserver observer) { Observer() = std::move(observer); }

AudioSource::AudioSource(const AudioSource& o)
    : Component(o), clip(o.clip), volume(o.volume), mute(o.mute), loop(o.loop), playOnAwake(o.playOnAwake) {}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::Play(ClipRef newClip) {
  clip = std::move(newClip);
  Play();
}

void AudioSource::Play() {
  if (!clip) {
    Stop();
    return;
  }
  AudioDevice* device = AudioDevice::current();
  if (!device) {
    spdlog::debug("audio: no audio device, {} not played", clip->name);
    return;
  }
  std::shared_ptr<Mixer> mixer = device->sharedMixer();
  if (mixer_.lock() != mixer) {
    Stop();  // our voice, if any, lives in a mixer that is no longer current
    voice_ = {};
  }
  mixer_ = mixer;
  applied_ = Params();
  // Handing back the old id restarts the same voice, which keeps a source to one; a stale id gets
  // another voice.
  voice_ = mixer->Play(clip, applied_, voice_);
  if (Observer()) Observer()(*this, *clip);
}

void AudioSource::Stop() {
  if (auto mixer = mixer_.lock()) mixer->Stop(voice_);
  voice_ = {};
}

bool AudioSource::isPlaying() const {
  auto mixer = mixer_.lock();
  return mixer && mixer->IsPlaying(voice_);
}

void AudioSource::Apply() {
  const VoiceParams p = Params();
  // Without a change the mixer's lock is not taken, which matters because LateUpdate comes here
  // each frame.
  if (p.volume == applied_.volume && p.mute == applied_.mute && p.loop == applied_.loop) return;
  applied_ = p;
  if (auto mixer = mixer_.lock()) mixer->Set(voice_, p);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::LateUpdate() { Apply(); }

}  // namespace tb
