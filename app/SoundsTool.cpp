/*
 * Lists the synthesised clips, writes them as WAV files, or does both, listing first. A clip that
 * cannot be written is reported and the rest are still tried, but one failure makes the exit code
 * 1.
 */
#include "app/SoundsTool.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "game/foundation/GameClips.h"

namespace tb {

int RunSounds(const Options& o) {
  const ClipBank& bank = GameClips();
  // Levels are printed so a tuner can check a clip against its kind (and with sox: trim AT 0.05 stats).
  if (o.soundsList)
    for (const auto& [name, clip] : bank.clips()) {
      float at = 0.0f;
      // The peak is printed in decibels relative to full scale: 1.0 shows as 0.0 and 0.5 as about
      // -6.0.
      const float loudest = LoudestWindowDb(*clip, 0.05f, &at);
      std::cout << fmt::format("{:<10} {:<10} {:6.3f} s  peak {:6.1f} dBFS  loudest 50 ms {:6.1f} dBFS at {:.3f} s\n",
                               name, bank.KindOf(name), clip->length(), 20.0f * std::log10(clip->Peak()), loudest, at);
    }
  if (o.soundsOut.empty()) return 0;

  std::error_code ec;
  // With an error_code the call reports failure without throwing, and a folder that already exists
  // is no error.
  std::filesystem::create_directories(o.soundsOut, ec);
  if (ec) {
    std::cerr << "sounds: cannot make the folder " << o.soundsOut << ": " << ec.message() << "\n";
    return 1;
  }
  int failed = 0;
  for (const auto& [name, clip] : bank.clips()) {
    const std::string path = (std::filesystem::path(o.soundsOut) / (name + ".wav")).string();
    if (!WriteWav(*clip, path)) {
      std::cerr << "sounds: cannot write " << path << "\n";
      ++failed;
    }
  }
  if (failed) return 1;
  std::cout << fmt::format("{} clips written to {}\n", bank.size(), o.soundsOut);
  return 0;
}

}  // namespace tb
