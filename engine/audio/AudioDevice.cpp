/*
 * Connects a Mixer to its output, which is either an SDL device or the frame clock. With a device
 * open, SDL's audio thread pulls samples through Callback and Update does nothing; without one,
 * Update advances the mixer or mixes into the recorder. `device_` being nonzero is what selects
 * between the two, so the mixer has one driver at a time.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace tb {
namespace {
AudioDevice* g_current = nullptr;
}

AudioDevice* AudioDevice::current() { return g_current; }

AudioDevice::AudioDevice(AudioOptions options)
    : options_(options), mixer_(std::make_shared<Mixer>(options.voices, options.sampleRate)) {
  g_current = this;
  if (options.mode == AudioMode::Device) OpenDevice();
}

bool AudioDevice::OpenDevice() {
  if (device_) return true;
  const AudioOptions& options = options_;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    spdlog::warn("audio: cannot start SDL audio ({}); running silent", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = options.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(options.bufferFrames);
  want.callback = &AudioDevice::Callback;
  // SDL holds a raw pointer here, so `mixer_` must live until the device is closed; the destructor
  // calls Close before the members go.
  want.userdata = mixer_.get();
  SDL_AudioSpec got{};
  // No allowed changes: SDL converts to whatever the hardware wants, so the mixer always sees mono float.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device_ == 0) {
    spdlog::warn("audio: cannot open an audio device ({}); running silent", SDL_GetError());
    // Balances the SDL_InitSubSystem above, since Close returns early while `device_` is 0.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  spdlog::info("audio: device open on {} at {} Hz, {} frames", SDL_GetCurrentAudioDriver(), got.freq, got.samples);
  // SDL opens devices paused, so the callback starts only from here.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

AudioDevice::~AudioDevice() {
  Close();
  FinishRecording();
  if (g_current == this) g_current = nullptr;
}

void AudioDevice::Close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::SetPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Update(float unscaledDeltaTime) {
  if (device_ || unscaledDeltaTime <= 0.0f) return;
  // The fraction of a frame is carried over so that timing does not drift: 1/64 s at 44100 Hz is
  // 689.0625 frames, so 689 are mixed and the sixteenth such update yields 690.
  pendingFrames_ += static_cast<double>(unscaledDeltaTime) * mixer_->sampleRate();
  const int whole = static_cast<int>(pendingFrames_);
  pendingFrames_ -= whole;
  if (!recorder_.isOpen()) {
    mixer_->Advance(whole);
    return;
  }
  buffer_.resize(static_cast<size_t>(whole));
  mixer_->Mix(buffer_.data(), whole);
  recorder_.WriteMono(buffer_.data(), buffer_.size());
}

bool AudioDevice::RecordTo(const std::string& path) {
  if (device_) {
    spdlog::error("audio: a device is open; the mix is not recorded to {}", path);
    return false;
  }
  return recorder_.Open(path, mixer_->sampleRate(), 2);
}

bool AudioDevice::FinishRecording() {
  if (!recorder_.isOpen()) return true;
  // Taken before Close, so the log line does not depend on what the writer keeps afterwards.
  const uint64_t frames = recorder_.framesWritten();
  const std::string path = recorder_.path();
  const bool ok = recorder_.Close();
  if (ok)
    spdlog::info("audio: {:.2f} s of the mix written to {}", static_cast<double>(frames) / mixer_->sampleRate(), path);
  return ok;
}

void AudioDevice::Callback(void* user, unsigned char* stream, int len) {
  // SDL gives the length in bytes; with one float channel, 2048 bytes are 512 frames.
  static_cast<Mixer*>(user)->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

}  // namespace tb
