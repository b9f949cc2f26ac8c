#include "engine/storage/DataDir.h"

#include <cstdlib>
#include <filesystem>

namespace tb {

std::string DefaultDataDir() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return (fs::path(xdg) / "towerbreaker").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "towerbreaker").string();
  return "towerbreaker-data";
}

}  // namespace tb
