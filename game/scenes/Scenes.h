#pragma once

#include <string>

namespace tb {
/// Registers every scene of the game with the scene manager.
void RegisterGameScenes();
/// The scene a normal start opens.
std::string FirstSceneName();
}  // namespace tb
