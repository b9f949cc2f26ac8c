// Builds one battle from a level definition: the cells, their occupants, the
// walls and their links, the roof target, the hero and the camera's first
// position, then hands over to the battle controller.
//
// The definition is checked as a whole before anything is made, so a
// malformed level logs an error and leaves the scene untouched; the
// controller never sees half a tower. One build per scene load.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"
#include "game/content/LevelData.h"

namespace tb {

class BossChallenge;
class ChallengeCoreGameManager;
class ChallengeEnemy;
class ChallengeFloor;
class ChallengePlayer;
class ChallengeWall;
class DataManager;
class DiamondChallenge;
class GirlChallenge;
class TreasureChallenge;
class WeaponAdChallenge;
class WeaponChallenge;
struct Data;

class ChallengeLevelManager : public SingletonBehaviour<ChallengeLevelManager> {
  TB_COMPONENT(ChallengeLevelManager)
 public:
  Ref<ChallengeWall> xWallTemplate, yWallTemplate;
  Ref<ChallengeFloor> floorTemplate, blockedFloorTemplate;
  Ref<ChallengePlayer> playerTemplate;
  Ref<ChallengeEnemy> stickTemplate, weaponTemplate, weaponAdTemplate, stickSkinTemplate, obsTemplate, divObsTemplate,
      itemTemplate;
  Ref<TreasureChallenge> treasureTemplate;
  std::vector<Ref<ChallengeEnemy>> monsterTemplates;  // by enemyId
  Ref<GirlChallenge> girlTemplate;
  Ref<DiamondChallenge> diamondTemplate;
  Ref<ChallengePlayer> player;
  Ref<Node> floorAboveAll;                        // the roof; parent of every roof object
  std::vector<Ref<BossChallenge>> bossTemplates;  // by bossId
  Ref<BossChallenge> currentBoss;
  Ref<TreasureChallenge> finalTreasure;
  Ref<GirlChallenge> finalGirl;
  Ref<DiamondChallenge> finalDiamond;
  Ref<ChallengeEnemy> currentTreasure, currentGirl;  // placed in the grid
  Ref<Node> ground;
  std::vector<ChallengeLevelScriptable> challengeLevels;
  ChallengeLevelScriptable currentChallengeLevel;
  std::vector<Ref<ChallengeWall>> allWalls;              // creation order
  std::vector<std::vector<Ref<ChallengeFloor>>> floors;  // floors[row][column]
  std::vector<Ref<ChallengeFloor>> openedFloors;
  bool isMainGame = false;
  float floorDistance = 1.425f;
  /// Room kept between a figure on the roof and the roof's end, world units.
  static constexpr float kRoofMargin = 0.3f;
  Vec3 startPlayerPosition;
  std::vector<Ref<WeaponChallenge>> allWeaponChallenges;
  std::vector<Ref<WeaponAdChallenge>> allWeaponAdChallenges;
  Ref<BossChallenge> rainbowBoss;
  Ref<GirlChallenge> helpGirl;
  std::vector<int> stickSkinIds;

  // Wiring set by whoever assembles the scene.
  /// Where the save record comes from.
  DataManager* dataManager = nullptr;
  /// True once a build went through; a refused build leaves it false.
  bool isBuilt = false;

  /// Challenge level at the saved challengeLevel, then the controller's StartGame.
  void CreateLevel();
  /// As CreateLevel, without starting the battle.
  void InitLevel();
  /// Main-game level from the given definition, then the controller's StartGameMainGame.
  void CreateLevelMainGame(const ChallengeLevelScriptable& challengeLevel);
  /// As CreateLevelMainGame, without starting the battle (the HUD starts it later).
  void InitLevelMainGame(const ChallengeLevelScriptable& challengeLevel);
  ChallengeType GetTargetType() const { return currentChallengeLevel.challengeType; }
  /// Passes a body skin's colour to every weapon pickup of the grid.
  void ChangeColor(int skinId);

  /// Why this definition cannot be built with the current templates and record; empty when it can.
  std::string CheckLevel(const ChallengeLevelScriptable& level, bool mainGame) const;

  // Build steps, in the order the create operations run them.
  void SetUpTower();
  void SetUpEnemies();
  void SetUpWalls();
  void SetUpFinal();
  void SetUpPlayer();
  void SetUpCamera();
  void SetUpCameraMainGame();

 private:
  bool Build(const ChallengeLevelScriptable& level, bool mainGame);
  bool BuildChallenge();
  bool BuildMainGame(const ChallengeLevelScriptable& challengeLevel);
  Data* Record() const;
  bool DiamondAlreadyClaimed() const;
  bool IsStartCell(int row, int column) const;
  ChallengeEnemy* Place(const ChallengeEnemy& templ, ChallengeFloor& cell, const ChallengeEnemyData& entry,
                        OppositeType kind);
  ChallengeWall* MakeWall(const ChallengeWall& templ, ChallengeFloor& cell, Vec3 localPos, WALLTYPE type);
  void SetUpRoof();
  BossChallenge* PlaceBoss(Vec3 localPos);
  ChallengeCoreGameManager* Controller() const;
};

}  // namespace tb
