// AudioSource: a component that plays one clip at a time through the current
// AudioDevice. It owns at most one voice: playing again, with the same or a
// new clip, restarts that voice, so a new sound cuts the one playing. The
// public fields are read by Play and pushed to the playing voice each
// LateUpdate (or at once with Apply), so `source->mute = true` is enough to
// silence music. Disabling or destroying the source stops its sound.
#pragma once

#include <functional>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace tb {

class AudioSource : public Component {
  TB_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  /// A copy carries the settings, not the playing voice.
  AudioSource(const AudioSource& o);
  ~AudioSource() override;

  ClipRef clip;
  float volume = 1.0f;
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;  // play `clip` whenever the source becomes enabled

  /// Starts `clip` from the beginning, replacing whatever this source plays. No clip: stops.
  void Play();
  /// Sets `clip` and plays it.
  void Play(ClipRef newClip);
  void Stop();
  bool isPlaying() const;
  /// Pushes volume, mute and loop to the playing voice now.
  void Apply();

  /// Called on the game thread each time a source starts a clip (the run's trace lists them).
  using PlayObserver = std::function<void(const AudioSource& source, const AudioClip& clip)>;
  static void SetPlayObserver(PlayObserver observer);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  VoiceParams Params() const { return {volume, mute, loop}; }

  std::weak_ptr<Mixer> mixer_;  // the mixer our voice lives in
  VoiceId voice_;
  VoiceParams applied_;
};

}  // namespace tb
