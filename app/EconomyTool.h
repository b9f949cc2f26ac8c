// `towerbreaker economy`: how fast a player who wins every level builds the castles.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"

namespace CLI {
class App;
}

namespace tb {

struct EconomyCommand {
  CLI::App* economy = nullptr;
  struct Values {
    int levels = 200;
    std::string ads = "all";
    std::string plot;
    int multiplier = 3;
  };
  std::shared_ptr<Values> values = std::make_shared<Values>();
};

EconomyCommand AddEconomyCommand(CLI::App& app);
/// Sets command "economy" and args {levels, ads, plot, multiplier} when the subcommand was given.
void ReadEconomyCommand(const EconomyCommand& c, Options& o);
int RunEconomy(const Options& o);

}  // namespace tb
