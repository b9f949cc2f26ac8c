// The battle screen: the tower of one level with its hero, occupants, camera
// and controller over a sky backdrop. Which level it plays comes from the save
// record (main game: `level`, or `realLevel` past the authored list;
// challenge: `challengeLevel`), optionally set once from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/content/LevelData.h"

namespace tb {

class Scene;
class ChallengeLevelManager;
class ChallengeWall;
class ShapeRenderer;
class DataManager;

/// What the command line asks of the battle; set before the first scene loads.
struct BattleLaunch {
  /// The run was started to play a battle: the loading screen hands over to its screen at once.
  bool active = false;
  bool mainGame = true;
  /// 0-based numbers written to the save record once, when the first battle starts.
  std::optional<int> level, challengeLevel;
  /// Played in place of the main-game definition, every time.
  std::optional<ChallengeLevelScriptable> levelFile;
  /// Wall indices (allWalls order) tapped once each as soon as the battle takes a tap.
  std::vector<int> taps;
  /// Taps a winning line of the level's solution.
  bool autoplay = false;
  /// End the run 3 s after the outcome (headless runs without a frame limit).
  bool quitAfterOutcome = false;
  bool consumed = false;  // the numbers and taps went to the first battle

  static BattleLaunch& Get();
};

/// The battle of the command line's mode (the bare "Battle" scene).
void BuildBattleScene(Scene& scene);
/// The battle of one mode, as the GameUI and Challenge screens hold it.
void BuildBattleScene(Scene& scene, bool mainGame);

/// Builds and starts the level once the save record is there.
class BattleDirector : public Component {
  TB_COMPONENT(BattleDirector)
 public:
  Ref<ChallengeLevelManager> builder;
  DataManager* dataManager = nullptr;
  bool mainGame = true;

  void Start() override;
  void LateUpdate() override;

 private:
  void Decorate();

  // Looked up once per wall: this runs every frame over every wall.
  struct WallPicture {
    Ref<ChallengeWall> wall;
    Ref<ShapeRenderer> picture;
  };
  std::vector<WallPicture> pictures_;
};

/// Feeds scripted taps to the battle: each is pressed at its wall's screen
/// point in the first frame the controller takes a tap.
class BattleTapFeeder : public Component {
  TB_COMPONENT(BattleTapFeeder)
 public:
  std::vector<int> taps;

  void Start() override;
  void LateUpdate() override;
  size_t next() const { return next_; }

 private:
  size_t next_ = 0;
  bool pending_ = false;
  int waited_ = 0;
  size_t accepted_ = 0;
  size_t acceptedAtPress_ = 0;
};

}  // namespace tb
