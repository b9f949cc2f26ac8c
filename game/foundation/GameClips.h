// The game's one clip bank: every synthesised effect and the music loop,
// rendered once per run on worker threads and shared for the rest of it. A run
// that starts in a battle starts the rendering first thing, so it overlaps
// loading the content and opening the platform; one that opens on the screens
// starts it after its first frame, seconds before the first screen with sound.
// Sound components take their clips from it by name. The bank keeps its clips
// at 16 bits (AudioClip::StoreAs16Bit).
#pragma once

#include "engine/audio/SoundCatalogue.h"

namespace tb {

/// Starts rendering the bank in the background (once; later calls do nothing).
void StartBuildingGameClips();
/// The bank of the run; waits for the rendering when it is still under way. Any thread.
const ClipBank& GameClips();
/// Waits for a rendering under way; starts none. Call before the program's statics go.
void FinishBuildingGameClips();

}  // namespace tb
