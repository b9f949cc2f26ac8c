// The first screen: the managers that live for the whole run are made here.
#include "engine/core/Scene.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/InternetManager.h"
#include "game/scenes/Scenes.h"

namespace tb {

void BuildLoadingScene(Scene& scene) {
  Node* managers = scene.CreateNode("Managers");
  auto* data = managers->AddComponent<DataManager>();
  const GameContent& c = Content();
  data->headData = c.headData;
  data->bodyData = c.bodyData;
  data->setData = c.setData;
  data->weaponData = c.weaponData;
  data->isDontDestroy = true;
  SceneManager::DontDestroyOnLoad(managers);
  managers->AddComponent<GameManager>();
  managers->AddComponent<InternetManager>();
  managers->AddComponent<GameConfig>();
}

}  // namespace tb
