#pragma once

#include "app/Options.h"

namespace tb {
/// `towerbreaker prefs get|set|delete|list`: the settings store as a player-support tool.
int RunPrefs(const Options& o);
}
