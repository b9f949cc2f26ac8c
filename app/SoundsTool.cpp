#include "app/SoundsTool.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "game/foundation/GameClips.h"

namespace tb {

int RunSounds(const Options& o) {
  const ClipBank& bank = GameClips();
  if (o.soundsList)
    for (const auto& [name, clip] : bank.clips())
      std::cout << fmt::format("{:<10} {:<10} {:6.3f} s\n", name, bank.KindOf(name), clip->length());
  if (o.soundsOut.empty()) return 0;

  std::error_code ec;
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
