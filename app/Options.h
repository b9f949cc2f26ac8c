// The command line of the game and its tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tb {

struct Options {
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<uint64_t> seed;
  std::string dataDir;
  std::optional<int64_t> now;  // local seconds
  std::string scene;
  std::string script;
  std::string trace;
  std::string screenshot;
  std::string audioOut;  // headless: the mix as a WAV file
  std::string assets;    // content folder (default: found beside the program)
  std::optional<int64_t> screenshotFrame;
  // Battle: a main-game level (1-based), a level definition file, or a challenge level (1-based),
  // and how it is played.
  std::optional<int> level;
  std::string levelFile;
  std::optional<int> challenge;
  std::vector<int> taps;  // wall indices in the level's wall order
  bool autoplay = false;
  bool stats = false;
  bool battle() const { return level || !levelFile.empty() || challenge || !taps.empty() || autoplay; }
  // Advertising, analytics and consent services.
  std::optional<float> adsFill;  // every load fills with this chance
  bool adsAuto = false;          // every advertisement is watched to its end by itself
  bool offline = false;
  std::string adsConfig, remoteConfigUrl, analyticsUrl, geoipUrl;
  int width = 540;
  int height = 960;

  // Subcommands.
  std::string command;            // "" (play) or "prefs"
  std::string action;             // get|set|list|delete
  std::vector<std::string> args;  // their arguments
  bool prefsText = false;         // prefs set: store the value as text
  bool soundsList = false;        // sounds: print the clips
  std::string soundsOut;          // sounds: write the clips into this folder
};

struct ParseResult {
  std::optional<Options> options;  // empty: exit with `exitCode`
  int exitCode = 0;
};

/// Parses argv; prints usage or errors itself. Bad input gives exit code 2.
ParseResult ParseOptions(int argc, char** argv);
/// The data folder: --data-dir, else $XDG_DATA_HOME/towerbreaker, else ~/.local/share/towerbreaker.
std::string ResolveDataDir(const std::string& flag);

}  // namespace tb
