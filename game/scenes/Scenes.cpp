#include "game/scenes/Scenes.h"

#include "engine/core/Scene.h"
#include "game/scenes/SandboxScene.h"

namespace tb {

void RegisterGameScenes() {
  SceneManager::Register("Empty", [](Scene&) {});
  SceneManager::Register("Sandbox", BuildSandboxScene);
}

std::string FirstSceneName() { return "Empty"; }

}  // namespace tb
