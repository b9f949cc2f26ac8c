// Starting a battle in-process the way the app does, for the scene tests.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvents.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/Scenes.h"

namespace tb::testing {

/// A clean engine, settings in memory and a screen of width x height, then the first scene of
/// `launch` (made the run's launch), with the app's per-frame input hook.
inline void StartBattle(BattleLaunch launch, int width = 540, int height = 960) {
  Engine::Reset();
  tween::Clear();
  Application::Reset();
  Input::Reset();
  UiEvents::Reset();
  Screen::SetSize(width, height);
  Application::SetScreenSize(width, height);
  SettingsStore::SetCurrent(SettingsStore::InMemory());
  launch.active = true;
  BattleLaunch::Get() = std::move(launch);
  RegisterGameScenes();
  Engine::hooks().beginFrame = [] {
    Input::BeginFrame();
    UiEvents::Process();
  };
  SceneManager::LoadSceneNow(FirstSceneName());
}

/// Undoes StartBattle: no input hook, a clean engine, input and screen for the next test.
inline void EndBattle() {
  Engine::hooks().beginFrame = nullptr;
  Engine::Reset();
  tween::Clear();
  Input::Reset();
  UiEvents::Reset();
  Screen::Reset();
}

}  // namespace tb::testing
