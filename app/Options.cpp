#include "app/Options.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/LevelsTool.h"
#include "engine/core/Clock.h"
#include "engine/storage/DataDir.h"

namespace tb {

ParseResult ParseOptions(int argc, char** argv) {
  Options o;
  CLI::App app{"Tower Breaker: a tower-grid fighting puzzle played with one finger.", "towerbreaker"};
  app.set_version_flag("--version", std::string("towerbreaker ") + TB_VERSION);
  app.add_flag("--headless", o.headless, "Run without a window or audio device, 1/60 s per frame");
  app.add_option("--frames", o.frames, "End the run after N frames")->check(CLI::Range(int64_t{1}, int64_t{100000000}));
  app.add_option("--seed", o.seed, "Seed every random generator of the run");
  app.add_option("--data-dir", o.dataDir, "Folder of the settings store and the log");
  std::string now;
  app.add_option("--now", now, "Set the local clock at start: \"YYYY-MM-DD HH:MM:SS\"");
  app.add_option("--scene", o.scene, "First scene");
  app.add_option("--script", o.script, "JSON list of timed input steps")->check(CLI::ExistingFile);
  app.add_option("--trace", o.trace, "Write JSON lines of notable events to FILE");
  app.add_option("--screenshot", o.screenshot, "Write a PNG of a frame to FILE");
  app.add_option("--screenshot-frame", o.screenshotFrame, "Frame of the screenshot (default: the last one)")
      ->check(CLI::Range(int64_t{1}, int64_t{100000000}));
  app.add_option("--assets", o.assets, "Content folder (default: the one shipped with the game)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--level", o.level, "Play main-game level N (1-based)")->check(CLI::Range(1, 1000000));
  app.add_option("--level-file", o.levelFile,
                 "Play the level definition in FILE as the main-game level (the saved one, or --level N)")
      ->check(CLI::ExistingFile);
  app.add_option("--challenge", o.challenge, "Play challenge level N (1-based)")->check(CLI::Range(1, 1000000));
  std::string taps;
  app.add_option("--taps", taps, "Tap these walls in turn: comma-separated wall indices (the level's wall order)");
  app.add_flag("--autoplay", o.autoplay, "Tap a winning line of the level");
  app.add_flag("--stats", o.stats,
               "Show frame rate, frame time (game work, submit, present), draw calls, triangles and resident size");
  app.add_option("--width", o.width, "Window or surface width in pixels")->check(CLI::Range(120, 4096));
  app.add_option("--height", o.height, "Window or surface height in pixels")->check(CLI::Range(120, 4096));
  app.fallthrough();  // --data-dir may follow the subcommand
  auto* prefs = app.add_subcommand("prefs", "Read and change the settings store (player support)");
  prefs->fallthrough();
  prefs->require_subcommand(1);
  std::string key, value;
  auto* get = prefs->add_subcommand("get", "Print the value of KEY");
  get->add_option("KEY", key)->required();
  auto* set = prefs->add_subcommand("set", "Store VALUE under KEY (an integer unless --text)");
  set->add_option("KEY", key)->required();
  set->add_option("VALUE", value)->required();
  set->add_flag("--text", o.prefsText, "Store the value as text even if it looks like a number");
  auto* del = prefs->add_subcommand("delete", "Remove KEY");
  del->add_option("KEY", key)->required();
  auto* list = prefs->add_subcommand("list", "Print every key and value");
  LevelsCommand levels = AddLevelsCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return {std::nullopt, app.exit(e)};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    std::cerr << "Run 'towerbreaker --help' for the usage.\n";
    return {std::nullopt, 2};
  }

  if (!now.empty()) {
    o.now = Clock::Parse(now);
    if (!o.now) {
      std::cerr << "--now: '" << now << "' is not a date-time of the form \"YYYY-MM-DD HH:MM:SS\"\n";
      return {std::nullopt, 2};
    }
  }
  if (!taps.empty()) {
    std::stringstream in(taps);
    std::string item;
    while (std::getline(in, item, ',')) {
      char* end = nullptr;
      const long v = std::strtol(item.c_str(), &end, 10);
      if (item.empty() || *end != '\0' || v < 0 || v > 1000000) {
        std::cerr << "--taps: '" << item << "' is not a wall index (a whole number from 0)\n";
        return {std::nullopt, 2};
      }
      o.taps.push_back(static_cast<int>(v));
    }
  }
  if (o.challenge && (o.level || !o.levelFile.empty())) {
    std::cerr << "--challenge: cannot be combined with --level or --level-file\n";
    return {std::nullopt, 2};
  }
  if (o.autoplay && !o.taps.empty()) {
    std::cerr << "--autoplay: cannot be combined with --taps\n";
    return {std::nullopt, 2};
  }
  if (prefs->parsed()) {
    o.command = "prefs";
    if (get->parsed()) o.action = "get", o.args = {key};
    if (set->parsed()) o.action = "set", o.args = {key, value};
    if (del->parsed()) o.action = "delete", o.args = {key};
    if (list->parsed()) o.action = "list";
  }
  ReadLevelsCommand(levels, o);
  return {o, 0};
}

std::string ResolveDataDir(const std::string& flag) { return flag.empty() ? DefaultDataDir() : flag; }

}  // namespace tb
