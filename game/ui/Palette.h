// The game's fixed colours shared by art drawn in code (actors, the battle's
// backdrop, level pictures) and the UI theme's defaults. Screens take their
// colours from assets/ui/theme.json; code-drawn art takes them from here.
#pragma once

#include "engine/core/Math.h"

namespace tb {

/// The dark outline colour of every drawing and label.
inline constexpr Color kInk = Color::Hex(0x1B2230);

}  // namespace tb
