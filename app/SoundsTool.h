// `towerbreaker sounds --list | --out DIR`: the synthesised clips, for whoever tunes them.
#pragma once

#include "app/Options.h"

namespace tb {

/// Lists the clips (name, kind, length in seconds) and/or writes each as DIR/NAME.wav; 0 on success.
int RunSounds(const Options& o);

}  // namespace tb
