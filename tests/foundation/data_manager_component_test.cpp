// The data manager as the scene runs it: load at Start, save at pause, resume and quit.
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/foundation/DataManager.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

class DataManagerComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Empty", [](Scene&) {});
    SceneManager::LoadSceneNow("Empty");
    Clock::Set(static_cast<double>(*Clock::Parse("2026-05-01 12:00:00")));
    Clock::UseGameTime(true);
  }
  void TearDown() override {
    Engine::Reset();
    Clock::ResetToSystem();
  }
  tb::testing::MapStore store;
};

TEST_F(DataManagerComponent, LoadsAtStartAndSavesAtPauseResumeAndQuit) {
  auto* dm = CreateNode("Managers")->AddComponent<DataManager>(store);
  dm->bodyData.skinDatas.resize(3);
  dm->headData.skinDatas.resize(1);
  dm->setData.skinDatas.resize(1);
  dm->weaponData.skinDatas.resize(1);
  EXPECT_EQ(DataManager::instance, dm);
  EXPECT_FALSE(dm->isLoaded);
  Engine::Frame(1.0f / 60);
  ASSERT_TRUE(dm->isLoaded);
  const int afterLoad = store.saves;
  EXPECT_GE(afterLoad, 1);

  dm->dataSaved->coin = 77;  // a direct change reaches storage with the next save
  Engine::Pause(true);
  EXPECT_EQ(store.saves, afterLoad + 1);
  EXPECT_NE(store.GetString("DataSaved").find("\"coin\":77"), std::string::npos);
  Engine::Pause(false);
  EXPECT_EQ(store.saves, afterLoad + 2);

  for (int i = 0; i < 120; ++i) Engine::Frame(1.0f / 60);
  Engine::Quit();
  EXPECT_EQ(store.saves, afterLoad + 3);
  EXPECT_NEAR(dm->closeCastleTimestamp, Clock::NowSeconds(), 1e-6);
}

TEST_F(DataManagerComponent, AScreenChangeSavesTheRecordOnlyWhenItChanged) {
  SceneManager::Register("Next", [](Scene&) {});
  Node* managers = CreateNode("Managers");
  SceneManager::DontDestroyOnLoad(managers);
  auto* dm = managers->AddComponent<DataManager>(store);
  dm->headData.skinDatas.resize(1);
  dm->bodyData.skinDatas.resize(1);
  dm->setData.skinDatas.resize(1);
  dm->weaponData.skinDatas.resize(1);
  Engine::Frame(1.0f / 60);
  ASSERT_TRUE(dm->isLoaded);
  const int afterLoad = store.saves;

  SceneManager::LoadScene("Next");  // nothing changed: nothing to write
  for (int i = 0; i < 3; ++i) Engine::Frame(1.0f / 60);
  EXPECT_EQ(store.saves, afterLoad);

  dm->dataSaved->level = 9;  // the old screen's last change, with no save of its own
  dm->dataSaved->isOpenShop = true;
  SceneManager::LoadScene("Empty");
  Engine::Frame(1.0f / 60);
  EXPECT_EQ(store.saves, afterLoad + 1);
  EXPECT_NE(store.GetString("DataSaved").find("\"level\":9"), std::string::npos);
  EXPECT_TRUE(dm->dataSaved->isOpenShop);  // still there for the new screen to read
  for (int i = 0; i < 3; ++i) Engine::Frame(1.0f / 60);
  EXPECT_EQ(store.saves, afterLoad + 1);
}

}  // namespace
}  // namespace tb
