// The first screen: the managers that live for the whole run are made here,
// then the loading bar fills and the run goes on to Home.
#include "engine/core/Scene.h"
#include "engine/render/Renderer2D.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/InternetManager.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"
#include "game/services/AdScreens.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/AppOpenAdsManager.h"
#include "game/services/Consent.h"
#include "game/services/MediationManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

// A run started to play a battle goes to its screen as soon as the save record is in.
class LoadingHandOver : public Component {
  TB_COMPONENT(LoadingHandOver)
 public:
  Ref<DataManager> data;
  void Update() override {
    if (done_ || !BattleLaunch::Get().active || !data || !data->isLoaded) return;
    done_ = true;
    SceneManager::LoadScene(BattleLaunch::Get().mainGame ? "GameUI" : "Challenge");
  }

 private:
  bool done_ = false;
};

}  // namespace

void BuildLoadingScene(Scene& scene) {
  Node* managers = scene.CreateNode("Managers");
  auto* data = managers->AddComponent<DataManager>();
  const GameContent& c = Content();
  data->headData = c.headData;
  data->bodyData = c.bodyData;
  data->setData = c.setData;
  data->weaponData = c.weaponData;
  data->mainLevelCount = static_cast<int>(c.mainLevels.size());
  data->isDontDestroy = true;
  SceneManager::DontDestroyOnLoad(managers);
  managers->AddComponent<GameManager>();
  managers->AddComponent<InternetManager>();
  managers->AddComponent<GameConfig>();
  managers->AddComponent<AdsManager>();
  managers->AddComponent<AnalyticsManager>();
  managers->AddComponent<MediationManager>();
  managers->AddComponent<AppOpenAdsManager>();
  managers->AddComponent<AdScreens>();
  managers->AddComponent<GDPRScript>();
  managers->AddComponent<PrivacyNoticeStart>();  // the game's own privacy notice, on Home once the form is gone
  scene.CreateNode("HandOver")->AddComponent<LoadingHandOver>()->data = data;
  scene.Service<RenderWorld>().camera.backgroundColor = UiTheme::Current().Palette("sky");
  // A battle asked for on the command line skips the bar.
  if (!BattleLaunch::Get().active) BuildScreen(ui::Scene::Loading);
}

}  // namespace tb
