// The UI's icon set, drawn as vector sprites in the game's flat style (bright
// fill, dark outline) inside a unit box centred on the origin, and registered
// in the sprite library under their names.
#pragma once

#include <string_view>
#include <vector>

namespace tb {

/// Registers every icon once (cheap; later calls do nothing).
void RegisterUiIcons();
const std::vector<const char*>& UiIconNames();
bool IsUiIcon(std::string_view name);

}  // namespace tb
