// `towerbreaker levels check|solve|render`: the level designer's tools.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"

namespace CLI {
class App;
}

namespace tb {

/// The parsed pieces of the `levels` subcommand, read back by ReadLevelsCommand.
struct LevelsCommand {
  CLI::App* levels = nullptr;
  CLI::App* check = nullptr;
  CLI::App* solve = nullptr;
  CLI::App* render = nullptr;
  struct Values {
    std::string dir, file, out;
    int samples = 2000;
  };
  std::shared_ptr<Values> values = std::make_shared<Values>();
};

LevelsCommand AddLevelsCommand(CLI::App& app);
/// Sets command "levels", action check|solve|render and args (check: DIR, samples; solve: FILE;
/// render: FILE, OUT) when the subcommand was given.
void ReadLevelsCommand(const LevelsCommand& c, Options& o);

/// Runs the subcommand; 0 when every level checked is well formed and winnable.
int RunLevels(const Options& o);

}  // namespace tb
