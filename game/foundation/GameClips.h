// The game's one clip bank: every synthesised effect and the music loop,
// rendered once per run on worker threads and shared for the rest of it. The
// app starts the rendering first thing, so it overlaps loading the content and
// opening the platform, and no scene load ever waits for it again. Sound
// components take their clips from it by name. The bank keeps its clips at
// 16 bits (AudioClip::StoreAs16Bit).
#pragma once

#include "engine/audio/SoundCatalogue.h"

namespace tb {

/// Starts rendering the bank in the background (once; later calls do nothing).
void StartBuildingGameClips();
/// The bank of the run; waits for the rendering when it is still under way. Any thread.
const ClipBank& GameClips();

}  // namespace tb
