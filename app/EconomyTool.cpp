/*
 * Adds the economy subcommand to the command line and runs it. The parsed values travel as strings
 * in the options' argument list, so parsing and running are tied together only by the order of
 * that list. A run loads the whole content folder, simulates the castle building over the won
 * levels, prints the report's lines with a closing summary, and draws a picture when a path was
 * given.
 */
#include "app/EconomyTool.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <iostream>

#include "game/castle/Economy.h"
#include "game/content/Assets.h"

namespace tb {

EconomyCommand AddEconomyCommand(CLI::App& app) {
  EconomyCommand c;
  // The options below are bound to fields of this shared block, so their addresses stay valid when
  // the command is returned by value.
  auto v = c.values;
  c.economy = app.add_subcommand(
      "economy", "Price tuning: a player who wins every level and spends his coins on the next castle floor");
  c.economy->add_option("--levels", v->levels, "Levels won (default 200)")->check(CLI::Range(1, 100000));
  c.economy->add_option("--ads", v->ads, "Rewarded advertisements watched: all (default) or none")
      ->check(CLI::IsMember({"all", "none"}));
  c.economy->add_option("--plot", v->plot, "Write a PNG of coins and floors over the levels to FILE");
  c.economy->add_option("--multiplier", v->multiplier, "Where the level-end needle stops: 2, 3 (default) or 5")
      ->check(CLI::IsMember({2, 3, 5}));
  return c;
}

void ReadEconomyCommand(const EconomyCommand& c, Options& o) {
  if (!c.economy->parsed()) return;
  o.command = "economy";
  const auto& v = *c.values;
  // RunEconomy reads these by position, so the order must match there; an empty third entry means
  // no picture.
  o.args = {std::to_string(v.levels), v.ads, v.plot, std::to_string(v.multiplier)};
}

// Status 2 means the content did not load, 1 that the picture could not be written.
int RunEconomy(const Options& o) {
  if (!o.assets.empty()) SetAssetsDir(o.assets);
  const ContentResult content = ContentLoader::LoadAll(AssetsDir(), kGameLevelLimits);
  if (!content.ok()) {
    for (const std::string& e : content.errors) std::cerr << e << "\n";
    std::cerr << "economy: the game's content is malformed\n";
    return 2;
  }
  EconomyOptions options;
  options.levels = std::stoi(o.args[0]);
  options.ads = o.args[1] != "none";
  options.multiplier = std::stoi(o.args[3]);
  const EconomyReport report = SimulateEconomy(content.content.castles, options);
  std::cout << fmt::format("{} levels won, advertisements {}, needle x{}\n", options.levels, o.args[1],
                           options.multiplier);
  for (const std::string& line : report.Lines()) std::cout << line << "\n";
  // Calling back() on an empty timeline is undefined, so a default level stands in.
  const EconomyLevel last = report.timeline.empty() ? EconomyLevel{} : report.timeline.back();
  std::cout << fmt::format("after level {}: {} coins held, {} floors built, {} advertisements watched\n", last.level,
                           last.coins, last.floorsBuilt, report.adsWatched);
  if (!o.args[2].empty()) {
    std::string error;
    if (!PlotEconomy(report, o.args[2], &error)) {
      std::cerr << "economy: " << error << "\n";
      return 1;
    }
    std::cout << "wrote " << o.args[2] << "\n";
  }
  return 0;
}

}  // namespace tb
