#include "game/scenes/Scenes.h"

#include "engine/core/Scene.h"

namespace tb {

void RegisterGameScenes() {
  SceneManager::Register("Empty", [](Scene&) {});
}

std::string FirstSceneName() { return "Empty"; }

}  // namespace tb
