/*
 * Finds the folder of authored content and keeps one loaded copy for the whole program. A folder
 * given to SetAssetsDir wins over the search. LoadGameContent replaces the shared copy only when
 * loading succeeds, so a failed load leaves the previous content in place.
 */
#include "game/content/Assets.h"

#include <unistd.h>

#include <filesystem>

namespace tb {

namespace {
std::string& Dir() {
  static std::string dir;
  return dir;
}
GameContent& Loaded() {
  static GameContent c;
  return c;
}
}  // namespace

void SetAssetsDir(const std::string& dir) { Dir() = dir; }

std::string AssetsDir() {
  namespace fs = std::filesystem;
  if (!Dir().empty()) return Dir();
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The nearest candidate wins, and only if it holds a levels folder.
    for (const fs::path& c : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets",
                              exe.parent_path().parent_path().parent_path() / "assets"})
      if (fs::is_directory(c / "levels", ec)) return c.string();
  }
  return std::string(TB_SOURCE_DIR) + "/assets";
}

bool LoadGameContent(std::vector<std::string>& errors) {
  ContentResult r = ContentLoader::LoadAll(AssetsDir(), kGameLevelLimits);
  if (!r.ok()) {
    errors = std::move(r.errors);
    return false;
  }
  Loaded() = std::move(r.content);
  return true;
}

const GameContent& Content() { return Loaded(); }
void SetContent(GameContent content) { Loaded() = std::move(content); }

}  // namespace tb
