// Scene singletons with little behaviour of their own: the frame-rate
// setter and the configuration marker.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Singleton.h"

namespace tb {

class GameManager : public SingletonBehaviour<GameManager> {
  TB_COMPONENT(GameManager)
 public:
  static constexpr int kTargetFrameRate = 300;
  void Start() override { Application::SetTargetFrameRate(kTargetFrameRate); }
};

/// Empty marker; the game's settings live in assets/.
class GameConfig : public SingletonBehaviour<GameConfig> {
  TB_COMPONENT(GameConfig)
};

}  // namespace tb
