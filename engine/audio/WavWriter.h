// WavWriter: 16-bit PCM WAV written as it goes, for mixes of any length. The
// header's sizes are filled in by Close; a file whose sizes were never filled
// in (the run crashed) still opens in most players as a stream of unknown length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tb {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  /// Creates (truncates) `path`; logs and returns false when it cannot.
  bool Open(const std::string& path, int sampleRate, int channels);
  bool isOpen() const { return file_ != nullptr; }
  /// Appends `frames` mono samples, each copied to every channel; samples are clamped to [-1, 1].
  void WriteMono(const float* samples, size_t frames);
  /// Finishes the header and closes; false when any write failed (logged).
  bool Close();
  uint64_t framesWritten() const { return frames_; }
  const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int channels_ = 1;
  int sampleRate_ = 0;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace tb
