/*
 * Streams mono float samples to a 16-bit WAV file. Open writes a provisional header, WriteMono
 * appends samples and counts frames, and Close uses the count to rewrite the header in place. A
 * write error is remembered in failed_ and reported by Close, so callers learn of it there.
 */
#include "engine/audio/WavWriter.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tb {
namespace {

void Le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Le16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// The 44-byte header of a PCM file holding `dataBytes` of samples.
void Header(unsigned char* h, int sampleRate, int channels, uint32_t dataBytes) {
  const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
  Le32(h + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, h + 8);
  Le32(h + 16, 16);
  Le16(h + 20, 1);  // PCM
  Le16(h + 22, static_cast<uint16_t>(channels));
  Le32(h + 24, static_cast<uint32_t>(sampleRate));
  Le32(h + 28, static_cast<uint32_t>(sampleRate) * blockAlign);
  Le16(h + 32, static_cast<uint16_t>(blockAlign));
  Le16(h + 34, 16);
  std::copy_n("data", 4, h + 36);
  Le32(h + 40, dataBytes);
}

}  // namespace

bool WavWriter::Open(const std::string& path, int sampleRate, int channels) {
  // Finishes a file still open before path_ and frames_ are reused.
  Close();
  path_ = path;
  channels_ = std::clamp(channels, 1, 8);
  frames_ = 0;
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    spdlog::error("audio: cannot write {}", path);
    return false;
  }
  unsigned char h[44];
  // Unknown length until Close: the largest sizes, which players read as "up to the end of the file".
  Header(h, sampleRate, channels_, std::numeric_limits<uint32_t>::max() - 36);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  sampleRate_ = sampleRate;
  return true;
}

void WavWriter::WriteMono(const float* samples, size_t frames) {
  if (!file_ || frames == 0) return;
  std::vector<unsigned char> bytes(frames * static_cast<size_t>(channels_) * 2);
  unsigned char* p = bytes.data();
  for (size_t i = 0; i < frames; ++i) {
    // Clamping comes before the cast because 1.5 would scale to about 49150, past the int16_t
    // limit of 32767.
    const float c = std::clamp(samples[i], -1.0f, 1.0f);
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f)));
    for (int ch = 0; ch < channels_; ++ch, p += 2) Le16(p, v);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  frames_ += frames;
}

bool WavWriter::Close() {
  // A second call, as from the destructor, repeats the earlier result.
  if (!file_) return !failed_;
  const uint64_t dataBytes = frames_ * static_cast<uint64_t>(channels_) * 2;
  // The RIFF size adds 36 to dataBytes, and the sum must fit 32 bits.
  if (dataBytes > std::numeric_limits<uint32_t>::max() - 36) {
    spdlog::error("audio: {} is longer than a WAV file can say; its header is left open-ended", path_);
    failed_ = true;
  } else {
    unsigned char h[44];
    Header(h, sampleRate_, channels_, static_cast<uint32_t>(dataBytes));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  }
  // fclose flushes buffered data, so a full disk may show up only here.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) spdlog::error("audio: failed writing {}", path_);
  return !failed_;
}

}  // namespace tb
