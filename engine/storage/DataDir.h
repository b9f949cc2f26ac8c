// Where the player's files live: settings store, log file, trace.
#pragma once

#include <string>

namespace tb {

/// $XDG_DATA_HOME/towerbreaker, else $HOME/.local/share/towerbreaker, else ./towerbreaker-data.
std::string DefaultDataDir();

}  // namespace tb
