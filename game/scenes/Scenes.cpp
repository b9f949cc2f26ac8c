#include "game/scenes/Scenes.h"

#include "engine/core/Scene.h"
#include "engine/render/Renderer2D.h"
#include "game/castle/CastleScreen.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/scenes/ActorGalleryScene.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/SandboxScene.h"
#include "game/ui/FlyRewardSpawner.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

void BuildLoadingScene(Scene& scene);

namespace {

// A screen of its own: the sky behind its layout, and the screen's sound and vibration
// services (the music plays on every screen; buttons click and pulse).
SceneManager::Factory Screen(ui::Scene id) {
  return [id](Scene& scene) {
    scene.Service<RenderWorld>().camera.backgroundColor = UiTheme::Current().Palette("sky");
    DataManager* data = DataManager::Exists() ? DataManager::instance : nullptr;
    Node* services = CreateNode("ScreenServices");
    services->AddComponent<SoundManager>()->dataManager = data;
    services->AddComponent<SoundConfig>();
    services->AddComponent<VibrationManager>()->dataManager = data;
    AttachRewardSpawner(BuildScreen(id));
  };
}

// A battle screen: the battle of its mode under the screen's HUD.
SceneManager::Factory BattleScreen(ui::Scene id, bool mainGame) {
  return [id, mainGame](Scene& scene) {
    BuildBattleScene(scene, mainGame);
    AttachRewardSpawner(BuildScreen(id));
  };
}

}  // namespace

void RegisterGameScenes() {
  RegisterUiScreens();
  SceneManager::Register("Empty", [](Scene&) {});
  SceneManager::Register("Loading", BuildLoadingScene);
  SceneManager::Register("Home", Screen(ui::Scene::Home));
  SceneManager::Register("GameUI", BattleScreen(ui::Scene::GameUI, true));
  SceneManager::Register("BuildCastle", [](Scene& scene) {
    BuildCastleWorld(scene);  // the castle under the screen's layers
    Screen(ui::Scene::BuildCastle)(scene);
  });
  SceneManager::Register("EndLevel", Screen(ui::Scene::EndLevel));
  SceneManager::Register("Challenge", BattleScreen(ui::Scene::Challenge, false));
  SceneManager::Register("EndLevelChallenge", Screen(ui::Scene::EndLevelChallenge));
  SceneManager::Register("Sandbox", BuildSandboxScene);
  SceneManager::Register("ActorGallery", BuildActorGalleryScene);
  SceneManager::Register("Battle", [](Scene& s) { BuildBattleScene(s); });
}

std::string FirstSceneName() { return "Loading"; }

}  // namespace tb
