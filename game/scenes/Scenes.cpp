#include "game/scenes/Scenes.h"

#include "engine/core/Scene.h"
#include "game/scenes/ActorGalleryScene.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/SandboxScene.h"

namespace tb {

void BuildLoadingScene(Scene& scene);

void RegisterGameScenes() {
  SceneManager::Register("Empty", [](Scene&) {});
  SceneManager::Register("Loading", BuildLoadingScene);
  SceneManager::Register("Sandbox", BuildSandboxScene);
  SceneManager::Register("ActorGallery", BuildActorGalleryScene);
  SceneManager::Register("Battle", BuildBattleScene);
}

std::string FirstSceneName() { return "Loading"; }

}  // namespace tb
