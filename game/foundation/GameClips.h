// The game's one clip bank: every synthesised effect and the music loop,
// rendered on first use (a few ms) and shared for the rest of the run. Sound
// components take their clips from it by name.
#pragma once

#include "engine/audio/SoundCatalogue.h"

namespace tb {

/// The bank of the run; built once, on the first call, from any thread.
const ClipBank& GameClips();

}  // namespace tb
