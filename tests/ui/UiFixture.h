// Fixture for UI tests: one empty scene, a 1080 x 1920 screen (canvas units
// equal pixels, offset to the centre) and the frame hook that feeds input to
// the UI, driven through the same queue a player's touches use.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasMath.h"
#include "engine/ui/UiEvents.h"

namespace tb {

class UiFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::SetSize(1080, 1920);
    SceneManager::Register("UiTest", [](Scene &) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("UiTest"));
    Engine::hooks().beginFrame = [] {
      Input::BeginFrame();
      UiEvents::Process();
    };
  }
  void TearDown() override {
    Engine::hooks().beginFrame = nullptr;
    Engine::Reset();
    Input::Reset();
    UiEvents::Reset();
    Screen::Reset();
  }
  static constexpr float kDt = 1.0f / 60.0f;
  static void Frame(int n = 1) {
    for (int i = 0; i < n; ++i)
      Engine::Frame(kDt);
  }
  static Vec2 ToScreen(Vec2 canvas) {
    return CanvasToScreenExpand(canvas, static_cast<float>(Screen::width()),
                                static_cast<float>(Screen::height()));
  }
  static void Press(Vec2 c) {
    Input::Enqueue(InputEvent::Press(ToScreen(c)));
    Frame();
  }
  static void MoveTo(Vec2 c) {
    Input::Enqueue(InputEvent::Move(ToScreen(c)));
    Frame();
  }
  static void Release(Vec2 c) {
    Input::Enqueue(InputEvent::Release(ToScreen(c)));
    Frame();
  }
  static void Tap(Vec2 c) {
    Press(c);
    Release(c);
  }
};

} // namespace tb
