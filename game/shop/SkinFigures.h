// Shop and wheel pictures of skins, drawn from the game's own rigs: a body
// skin is the hero rig in that skin's colours, a head or set skin the hero
// rig in neutral colours (the item's tint colours it), a weapon skin the
// weapon's art from the weapon catalogue. Each picture is made once and kept
// in the sprite library under its own name.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "game/foundation/SkinData.h"

namespace tb {

struct SkinFigure {
  std::string sprite;           // sprite-library name; empty when the rig could not be read
  float width = 1, height = 1;  // the picture's proportions
};

/// The picture of a catalogue entry (made on first use).
SkinFigure SkinFigureFor(SkinType type, const SkinData& skin);
/// Whether the picture is in the skin's own colours (body skins other than the default).
bool SkinFigureIsColoured(SkinType type, const SkinData& skin);

}  // namespace tb
