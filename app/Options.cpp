/*
 * Turns argv into an Options value, or into an exit code when the run should stop. CLI11 writes
 * most values straight into one local Options while it parses; --now and --taps land in local
 * strings and are converted afterwards. Then come the checks on combinations of flags, and last
 * the chosen subcommand is copied into command, action and args for its tool to read. Callers look
 * at ParseResult::options first: when it is empty, the message is already printed and only
 * exitCode counts.
 */
#include "app/Options.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/EconomyTool.h"
#include "app/LevelsTool.h"
#include "app/UiTool.h"
#include "engine/core/Clock.h"
#include "engine/storage/DataDir.h"
#include "game/services/ServicesConfig.h"

namespace tb {

namespace {

// A bad value: what is wrong, then the usage, as CLI11's own errors print it.
ParseResult Refuse(const CLI::App& app, const std::string& why) {
  std::cerr << why << "\n" << app.help();
  return {std::nullopt, 2};
}

}  // namespace

// Options are bound by reference to `o` and to the local strings, so these have to stay in place
// until app.parse returns. Fields of type std::optional stay empty when their flag is absent,
// which keeps --ads-fill 0 apart from no --ads-fill at all.
ParseResult ParseOptions(int argc, char** argv) {
  Options o;
  CLI::App app{"Tower Breaker: a tower-grid fighting puzzle played with one finger.", "towerbreaker"};
  app.set_version_flag("--version", std::string("towerbreaker ") + TB_VERSION);
  auto* headless = app.add_flag("--headless", o.headless, "Run without a window or audio device, 1/60 s per frame");
  app.add_option("--frames", o.frames, "End the run after N frames")->check(CLI::Range(int64_t{1}, int64_t{100000000}));
  app.add_option("--seed", o.seed, "Seed every random generator of the run");
  app.add_option("--data-dir", o.dataDir, "Folder of the settings store and the log");
  std::string now;
  auto* nowOption = app.add_option("--now", now, "Set the local clock at start: \"YYYY-MM-DD HH:MM:SS\"");
  app.add_option("--scene", o.scene, "First scene");
  app.add_option("--script", o.script, "JSON list of timed input steps")->check(CLI::ExistingFile);
  app.add_option("--trace", o.trace, "Write JSON lines of notable events to FILE");
  app.add_option("--screenshot", o.screenshot, "Write a PNG of a frame to FILE");
  app.add_option("--audio-out", o.audioOut, "Write what a player would hear as a 16-bit stereo WAV FILE")
      ->needs(headless);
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
  app.add_option("--ads-fill", o.adsFill, "Chance that an advertisement load fills: 0 never, 1 always")
      ->check(CLI::Range(0.0f, 1.0f));
  app.add_flag("--ads-auto", o.adsAuto, "Watch every advertisement to its end; it closes by itself");
  app.add_flag("--offline", o.offline, "Use no network in this run");
  app.add_option("--ads-config", o.adsConfig, "Advertising and services settings that override the shipped ones")
      ->check(CLI::ExistingFile);
  app.add_option("--remote-config", o.remoteConfigUrl, "Fetch the remote configuration from URL (http or https)");
  app.add_option("--analytics-url", o.analyticsUrl, "Post analytics events in batches to URL (http or https)");
  app.add_option("--geoip-url", o.geoipUrl, "Locate the device for the privacy notice at URL (http or https)");
  app.add_option("--width", o.width, "Window or surface width in pixels")->check(CLI::Range(120, 4096));
  app.add_option("--height", o.height, "Window or surface height in pixels")->check(CLI::Range(120, 4096));
  // A subcommand copies this setting when it is created, so the call has to stay above the first
  // add_subcommand. `sounds` depends on that, as it does not ask for fallthrough itself.
  app.fallthrough();  // --data-dir may follow the subcommand
  auto* prefs = app.add_subcommand("prefs", "Read and change the settings store (player support)");
  prefs->fallthrough();
  // Exactly one action must follow, so a bare `prefs` is a parse error. It also lets get, set and
  // delete share the variable `key`.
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
  EconomyCommand economy = AddEconomyCommand(app);
  UiCommand uiCommand = AddUiCommand(app);
  auto* sounds = app.add_subcommand("sounds", "The game's synthesised clips: list them or write each as a WAV");
  sounds->add_flag("--list", o.soundsList, "Print every clip's name, kind and length");
  sounds->add_option("--out", o.soundsOut, "Write every clip as DIR/NAME.wav (16-bit mono)");

  // Help and version requests are exceptions derived from CLI::ParseError, so their handlers must
  // come first; otherwise --help would end with code 2 instead of 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return {std::nullopt, app.exit(e)};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    // The error, then the usage of the command that failed.
    app.failure_message(CLI::FailureMessage::help);
    // Called for its printing; the value it returns differs by kind of error and gives way to the
    // fixed code 2.
    app.exit(e);
    return {std::nullopt, 2};
  }

  if (nowOption->count() > 0) {
    o.now = Clock::Parse(now);
    if (!o.now) {
      return Refuse(app,
                    "--now: '" + now + "' is not a date-time of the form \"YYYY-MM-DD HH:MM:SS\" (years 1970 to 9999)");
    }
  }
  if (!taps.empty()) {
    std::stringstream in(taps);
    std::string item;
    // A doubled comma gives an empty item, so "3,,5" is refused, while "3,5," passes because
    // getline yields nothing after the last comma.
    while (std::getline(in, item, ',')) {
      char* end = nullptr;
      const long v = std::strtol(item.c_str(), &end, 10);
      // The empty test is needed because strtol reads "" as 0 with nothing left over. A number too
      // large for long comes back as the largest long and fails the upper limit, which also keeps
      // the cast to int below exact.
      if (item.empty() || *end != '\0' || v < 0 || v > 1000000) {
        return Refuse(app, "--taps: '" + item + "' is not a wall index (a whole number from 0)");
      }
      o.taps.push_back(static_cast<int>(v));
    }
  }
  // --level and --level-file may be given together, the file then standing in for level N; only a
  // challenge excludes both.
  if (o.challenge && (o.level || !o.levelFile.empty())) {
    return Refuse(app, "--challenge: cannot be combined with --level or --level-file");
  }
  // An empty address means the flag was not given. These errors come without the usage text,
  // unlike those from Refuse.
  for (const auto& [flag, url] :
       {std::pair{"--remote-config", &o.remoteConfigUrl}, std::pair{"--analytics-url", &o.analyticsUrl},
        std::pair{"--geoip-url", &o.geoipUrl}}) {
    if (!url->empty() && !IsAcceptedUrl(*url)) {
      std::cerr << flag << ": '" << *url << "' is not an http or https address\n";
      return {std::nullopt, 2};
    }
  }
  if (o.autoplay && !o.taps.empty()) {
    return Refuse(app, "--autoplay: cannot be combined with --taps");
  }
  if (prefs->parsed()) {
    o.command = "prefs";
    // The comma operator keeps both assignments under the one `if`. RunPrefs relies on the order
    // of args: `prefs set lives 3` gives action "set" and args {"lives", "3"}.
    if (get->parsed()) o.action = "get", o.args = {key};
    if (set->parsed()) o.action = "set", o.args = {key, value};
    if (del->parsed()) o.action = "delete", o.args = {key};
    if (list->parsed()) o.action = "list";
  }
  ReadLevelsCommand(levels, o);
  ReadEconomyCommand(economy, o);
  ReadUiCommand(uiCommand, o);
  if (sounds->parsed()) {
    o.command = "sounds";
    // CLI11 is not told that one of the two options is required, so a bare `sounds` is caught
    // here.
    if (!o.soundsList && o.soundsOut.empty()) {
      std::cerr << "sounds: give --list, --out DIR or both\n";
      return {std::nullopt, 2};
    }
  }
  return {o, 0};
}

std::string ResolveDataDir(const std::string& flag) { return flag.empty() ? DefaultDataDir() : flag; }

}  // namespace tb
