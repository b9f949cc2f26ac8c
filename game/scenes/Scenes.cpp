#include "game/scenes/Scenes.h"

#include "engine/core/Scene.h"

namespace tb {

void BuildLoadingScene(Scene& scene);

void RegisterGameScenes() {
  SceneManager::Register("Empty", [](Scene&) {});
  SceneManager::Register("Loading", BuildLoadingScene);
}

std::string FirstSceneName() { return "Loading"; }

}  // namespace tb
