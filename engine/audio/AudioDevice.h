// AudioDevice: the output. In Device mode it opens SDL's own audio device
// (no mixer library: every clip is synthesised, and SDL2_mixer costs start-up
// time) and a callback pulls from the Mixer. In Silent mode (headless runs,
// tests, or when no device can be opened) nothing is opened, yet everything
// works the same: Update moves the voices on by the frame time, so clips still
// end and isPlaying answers as it would with sound. A silent device can
// record instead: each Update then mixes exactly what a speaker would have
// played over that frame into a WAV file, in step with the run's frame time.
//
// The last device constructed is `current()`; AudioSource components play
// through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/WavWriter.h"

namespace tb {

enum class AudioMode { Silent, Device };

struct AudioOptions {
  AudioMode mode = AudioMode::Device;
  int sampleRate = kAudioSampleRate;
  int voices = 24;
  int bufferFrames = 512;  // about 12 ms at 44100 Hz
};

class AudioDevice {
 public:
  explicit AudioDevice(AudioOptions options = {});
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// Silent, or Device once an SDL device is open.
  AudioMode mode() const { return device_ ? AudioMode::Device : AudioMode::Silent; }
  bool isOpen() const { return device_ != 0; }
  Mixer& mixer() { return *mixer_; }
  /// Shared so that sources can outlive the device safely.
  const std::shared_ptr<Mixer>& sharedMixer() const { return mixer_; }

  /// Opens the SDL device now (a device made Silent can open later, e.g. after the
  /// first frame, so the window shows without waiting for the audio driver).
  bool OpenDevice();
  /// Once per frame with the unscaled frame time; in Silent mode it advances the voices (or records them).
  void Update(float unscaledDeltaTime);
  /// Silent mode: from now on Update mixes into `path`, a 16-bit stereo WAV at the device rate. False
  /// (logged) when the file cannot be made or a device is open.
  bool RecordTo(const std::string& path);
  /// Completes the recording's file; false when writing failed. Also done by Close and the destructor.
  bool FinishRecording();
  bool isRecording() const { return recorder_.isOpen(); }
  /// Pauses or resumes the device output (app going to background).
  void SetPaused(bool paused);
  /// Closes the SDL device (waits for the callback to finish); the mixer stays usable, silent.
  void Close();

  /// The device sources play through, or null.
  static AudioDevice* current();

 private:
  static void Callback(void* user, unsigned char* stream, int len);

  AudioOptions options_;
  std::shared_ptr<Mixer> mixer_;
  uint32_t device_ = 0;  // SDL_AudioDeviceID
  double pendingFrames_ = 0.0;
  WavWriter recorder_;
  std::vector<float> buffer_;
};

}  // namespace tb
