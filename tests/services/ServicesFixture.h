// A scene with the run's service managers over the scriptable backends, a fixed
// 1/60 s frame and the local clock driven by game time.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/net/Connectivity.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/DataManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/AppOpenAdsManager.h"
#include "game/services/MediationManager.h"
#include "game/services/ScriptedAdNetwork.h"

namespace tb::test {

// Puts the process-wide state the services share into a known condition, then lets a test play the
// ad network, the analytics backend and the passing of time. SetUp leaves an empty scene without
// managers; Launch adds them and answers their start-up requests, after which Frames and Seconds
// move everything on. Set fetchOk and remote before Launch, which passes them on as the answer to
// the config fetch. The manager pointers are valid from Launch until Restart, which needs a new
// Launch after it.
class ServicesTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    Engine::Reset();
    MainThreadQueue::Get().Drain();
    ServicesRun::Reset();
    AdsManager::isNoAds = false;
    AnalyticsManager::developmentBuild = false;
    SetNetworkAvailableOverride(true);
    // A fresh store in memory keeps tests apart and off the disk; Restart does not replace it, so
    // saved values can be checked across launches.
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    SceneManager::Register("Services", [](Scene&) {});
    SceneManager::LoadSceneNow("Services");
    // A fixed start makes dates repeatable: after 60 frames the clock reads 12:00:01.
    Clock::Set(static_cast<double>(*Clock::Parse("2026-05-01 12:00:00")));
    Clock::UseGameTime(true);
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    net = std::make_shared<ScriptedAdNetwork>();
    appOpenNet = std::make_shared<ScriptedAdNetwork>();
    backend = std::make_shared<ScriptedAnalytics>();
    fetchOk = false;
    remote = {};
  }

  void TearDown() override {
    Trace::KeepInMemory(false);
    Trace::ClearKept();
    Engine::Reset();
    MainThreadQueue::Get().Drain();
    SetNetworkAvailableOverride(std::nullopt);
    Clock::ResetToSystem();
    ServicesRun::Reset();
    // SetUp forces this flag off; here it returns to the value that fits the build type.
    AnalyticsManager::developmentBuild =
#ifdef NDEBUG
        false;
#else
        true;
#endif
  }

  /// The managers of the loading screen; `started` runs frames until the facade's start-up is done.
  void Launch(bool started = true) {
    Node* m = CreateNode("Managers");
    data = m->AddComponent<DataManager>();
    // Gives each skin list one entry, so that index 0 exists.
    for (ListSkinData* list : {&data->headData, &data->bodyData, &data->setData, &data->weaponData})
      list->skinDatas.resize(1);
    ads = m->AddComponent<AdsManager>();
    analytics = m->AddComponent<AnalyticsManager>();
    // No frame runs between adding a manager and setting its backend, so its per-frame work meets
    // only the scripted one.
    analytics->backend = backend;
    mediation = m->AddComponent<MediationManager>();
    mediation->network = net;
    appOpen = m->AddComponent<AppOpenAdsManager>();
    appOpen->network = appOpenNet;
    if (!started) return;
    // The frames before each answer give the managers time to ask; an answer is meant for a
    // request already made.
    Frames(2);
    backend->AnswerCheck(true);
    Frames(3);
    backend->AnswerFetch(fetchOk, remote, "offline");
    // Stops as soon as start-up is done and gives up after 600 frames, which is 10 seconds of game
    // time.
    for (int i = 0; i < 600 && !ads->_isAdsSetupDone; ++i) Frames(1);
    ASSERT_TRUE(ads->_isAdsSetupDone);
  }

  /// Drops the managers and their scene, as a quit and a new launch would (the store stays).
  void Restart() {
    // Quit comes before Reset, while the managers still exist to react to it.
    Engine::Quit();
    Engine::Reset();
    MainThreadQueue::Get().Drain();
    SceneManager::Register("Services", [](Scene&) {});
    SceneManager::LoadSceneNow("Services");
    net = std::make_shared<ScriptedAdNetwork>();
    appOpenNet = std::make_shared<ScriptedAdNetwork>();
    backend = std::make_shared<ScriptedAnalytics>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame, so 7.1 seconds gives 426 frames even if the product
  // lands just under it.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

  int Count(const std::string& event) const {
    int n = 0;
    // The empty default lets records without an event field pass uncounted instead of throwing.
    for (const auto& e : Trace::Kept()) n += e.value("event", "") == event ? 1 : 0;
    return n;
  }

  bool fetchOk = false;
  RemoteConfigValues remote;
  std::shared_ptr<ScriptedAdNetwork> net = std::make_shared<ScriptedAdNetwork>();
  std::shared_ptr<ScriptedAdNetwork> appOpenNet = std::make_shared<ScriptedAdNetwork>();
  std::shared_ptr<ScriptedAnalytics> backend = std::make_shared<ScriptedAnalytics>();
  DataManager* data = nullptr;
  AdsManager* ads = nullptr;
  AnalyticsManager* analytics = nullptr;
  MediationManager* mediation = nullptr;
  AppOpenAdsManager* appOpen = nullptr;
};

}  // namespace tb::test
