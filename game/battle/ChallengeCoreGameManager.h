// The battle controller: runs one battle from the built level to the outcome.
// It starts the battle (main-game or challenge), plays the opening camera work
// and intros, reads taps on the walls once per frame, shows the hints on the
// walls that lead to occupants, limits the in-level interstitial (capping),
// runs the tap tutorial of the first levels, and records the outcome.
//
// The wall break and the encounters (duels, pickups, final stage) are members
// too; they live in ChallengeCoreGameManager_*.cpp.
//
// The screen around the battle is reached through its BattleHost
// (BattleHost.h); without one the default host shows a plain result banner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Singleton.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/actors/AttackAnimations.h"
#include "game/battle/BattleLayers.h"

namespace tb {

class BossChallenge;
class CameraMovement;
class ChallengeEnemy;
class ChallengeFloor;
class ChallengeLevelManager;
class ChallengePlayer;
class ChallengeWall;
class DataManager;
class DiamondChallenge;
class DivObsChallenge;
class GirlChallenge;
class ItemChallenge;
class MonsterChallenge;
class ObsChallenge;
class OrthoCamera;
class StickChallenge;
class StickSkinChallenge;
class TreasureChallenge;
class WeaponAdChallenge;
class WeaponChallenge;
struct ChallengeLevelScriptable;
struct Data;

/// Ends the run `seconds` of game time after it was made (a headless battle's end); lives across screens.
class OutcomeQuitTimer : public Component {
  TB_COMPONENT(OutcomeQuitTimer)
 public:
  float seconds = 3;
  void Update() override;
};

class ChallengeCoreGameManager : public SingletonBehaviour<ChallengeCoreGameManager> {
  TB_COMPONENT(ChallengeCoreGameManager)
 public:
  // ---- State, in declaration order ----
 private:
  Vec3 ray;  // last pointer point in the world (the ray's origin; it runs along +z)
  Vec2 hit;  // where the last pointer query looked
  Ref<OrthoCamera> mainCam;

 public:
  LayerMask wallLayer = LayerBit(BattleLayers::Wall);

 private:
  Ref<ChallengeWall> currentWall;
  Ref<ChallengeFloor> currentFloor;  // not used

 public:
  std::vector<Ref<ChallengeEnemy>> allEnemies;  // counted towards clearing the level
  std::vector<Ref<Node>> allFightEnemies;       // sticks, monsters and giant bosses
  bool canEraseWall = false;
  float xFloorOffset = 0.5f;

 private:
  int tutorStep = 0;

 public:
  bool isMainGame = false;
  Ref<Node> popUpStickSkin;  // the skin-offer popup (until the offer screens exist: any node)
  int lvTutorial0 = 0, lvTutorial1 = 1;
  std::vector<Ref<Node>> tapTextTutorial0, tapTextTutorial1;
  std::vector<Ref<Node>> tapTutorials0, tapTutorials1;
  int floorToCapping = 3;

 private:
  int countFloorToCapping = 0;
  bool enoughCapping = false;
  float timeCountCapping = 0;

 public:
  float cappingTime = 30;
  bool firstFloor = true;
  float scaleRate = 0.5f;

  /// How often each start ran (tests and tools read them).
  int startGameCalls = 0;
  int startGameMainGameCalls = 0;
  int followTargetStartFollowPlayerCalls = 0;
  int acceptedTaps = 0;
  /// Ends the run 3 s of game time after the outcome (headless runs without a frame limit).
  bool quitAfterOutcome = false;
  /// Draws realLevel past the last main-game definition; seeded from the run's seed.
  Random random = Random::Make();

  // ---- Wiring set by whoever assembles the scene ----
  /// Where the save record comes from; null: the scene's DataManager.
  DataManager* dataManager = nullptr;
  /// When set, an accepted tap goes here instead of CheckFight (tests).
  std::function<void(ChallengeWall*)> checkFightHandler;
  /// Told of every accepted tap, after it was traced (the command line's tap feeder).
  std::function<void(ChallengeWall*)> onTapAccepted;

  void Awake() override;

  // ---- Battle controller and input loop ----
  void StartGame();
  void StartGameMainGame();
  void StartFollowPlayer();
  void FollowTargetStartFollowPlayer();
  Routine GameLoop();
  Routine Capping();
  void ShowRecommendWall();
  void ResetRecommend();
  void StartTut();
  void StopTut();
  /// canEraseWall = true, then the hints (and maybe the in-level interstitial).
  void ResumePlay();
  /// FinalStage once nothing counted is left, otherwise ResumePlay.
  void ContinueOrFinish();

  // ---- Level intros ----
  void MoveCamAtFirst();
  void MoveCamAtFirstMainGame();
  void ActMonsterNorm();
  void ActMonsterRainbow();
  /// The giant or rainbow boss's opening: the hero runs up to `gap` from it and is struck.
  void BossStrikeOpening(BossChallenge* boss, float gap);
  void ActGirlKick();
  void MoveToTargetCamPos();
  void MoveToFinalCamPos();
  /// The level opens with the hero on the roof (both modes use the same list).
  bool OpensOnRoof() const;
  /// What follows the top view of a roof opening: the strike or kick that sends the
  /// hero down, or (a roof treasure, the hero already in his cell) `otherwise` after 0.5 s.
  void RoofAct(std::function<void()> otherwise);

  // ---- Level outcome ----
  void WinLevel();
  void WinLevelGirl();
  void WinMainGame();
  void WinChallenge();
  void Lose();
  void LoseMainGame();
  void LoseChallenge();

  // ---- Queries ----
  /// The input loop runs and accepts a tap now.
  bool isLooping() const { return RoutineScheduler::Get().IsRunning(gameLoop_); }
  bool acceptsTap() const { return isLooping() && canEraseWall && !ended_; }
  /// The battle has an outcome ("win" or "lose"), empty while it runs.
  const std::string& outcome() const { return outcome_; }
  /// Forgets the outcome, so one controller can record another (tests, tools).
  void ClearOutcome() {
    ended_ = false;
    outcome_.clear();
  }
  int countFloorToCappingValue() const { return countFloorToCapping; }
  bool enoughCappingValue() const { return enoughCapping; }
  float timeCountCappingValue() const { return timeCountCapping; }
  int tutorStepValue() const { return tutorStep; }
  ChallengeWall* wallUnderPointer() const { return currentWall.get(); }
  /// The wall (or null) under a screen point, as the input loop finds it.
  ChallengeWall* WallAt(Vec2 screenPoint) const;

  // ==== Wall break and encounters: defined in ChallengeCoreGameManager_*.cpp ====
  // Everything below is called with canEraseWall false and ends in ResumePlay,
  // ContinueOrFinish, FinalStage, a win or Lose.
  void CheckFight(ChallengeWall* startFightWall);
  void StartFight(ChallengeEnemy* enemy);
  // Duels
  void FightStick(StickChallenge* stick);
  void MiniStickWin(AttackAnimData attackAnimData, StickChallenge* stick, Vec3 originalPos, bool isJumpBack);
  void MiniStickLose(AttackAnimData attackAnimData, StickChallenge* stick, Vec3 originalPos, bool isJumpBack);
  void FightMonster(MonsterChallenge* monster);
  void PlayerAttackMonster(MonsterChallenge* monster, Vec3 originalPos);
  void MiniMonsterWin(AttackAnimData attackAnimData, MonsterChallenge* monster, Vec3 originalPos, bool isJumpBack);
  // Pickups and obstacles
  void FightWeapon(WeaponChallenge* weapon);
  void FightWeaponAd(WeaponAdChallenge* weaponAd);
  void MiniHitWeaponAd(WeaponAdChallenge* weaponAd);
  void FightStickSkin(StickSkinChallenge* stickSkin);
  void MiniFightStickSkin(StickSkinChallenge* stickSkin);
  void FightObs(ObsChallenge* obs);
  void FightDivObs(DivObsChallenge* divObs);
  void FightItem(ItemChallenge* item);
  void FightDiamond(DiamondChallenge* diamond);
  // Final stage and goal targets
  void FinalStage();
  void FightBoss(BossChallenge* boss);
  void MiniBossWin(AttackAnimData comboAttack, BossChallenge* boss, Vec3 originalPos, bool isJumpBack);
  void FightRainbow(BossChallenge* rainbowBoss);
  void MiniRainbowWin(AttackAnimData comboAttack, BossChallenge* rainbowBoss, Vec3 originalPos, bool isJumpBack);
  void HitTreasure(TreasureChallenge* finalTreasure);
  void HitGirl(GirlChallenge* finalGirl);
  void ClaimDiamond(DiamondChallenge* finalDiamond);
  /// The roof or grid target leaves after its delay, then the level is won.
  void TakeTargetThenWin(ChallengeEnemy* target, bool girlWin);
  void FightTreasure(TreasureChallenge* treasure);
  void FightGirl(GirlChallenge* girl);
  // The roof climbs of the final stage.
  void BossClimb();
  void RainbowClimb();
  void TreasureClimb();
  void GirlClimb();
  /// The roof diamond is climbed to like the roof treasure and ends in ClaimDiamond.
  void DiamondClimb();

 private:
  /// Nothing counted is left, by the rules over the scene as it stands.
  bool LevelCleared() const;
  /// The duel opponent leaves allEnemies and its object allFightEnemies.
  void RemoveFightEnemy(ChallengeEnemy* enemy);
  /// After a won duel: the weapon look back after a combo, then the final stage or the next tap.
  void WrapUpWin();
  /// The hero's winning attack on a stick or monster.
  void HeroStrike(const AttackAnimData& attackAnimData, ChallengeEnemy* target, Vec3 originalPos, bool isJumpBack);
  void FightGiant(BossChallenge* boss, bool rainbow);
  void BossWin(const AttackAnimData& comboAttack, BossChallenge* boss, Vec3 originalPos, bool isJumpBack, bool rainbow);
  /// Onto the roof at `roofPos`, the view widened, grown; then `grown`.
  void ClimbTo(Vec3 roofPos, std::function<void()> grown);

 public:
  // ==== end of the wall break and encounters ====

 private:
  Data* Record() const;
  DataManager* Manager() const;
  /// Writes the record before the outcome is announced.
  void SaveOutcome() const;
  ChallengeLevelManager* Builder() const;
  ChallengePlayer* Hero() const;
  CameraMovement* Cam() const;
  const ChallengeLevelScriptable* Level() const;
  /// An accepted tap, traced and handed on.
  void AcceptTap(ChallengeWall* wall);
  /// Camera size tweened in 1.5 s to max(7, a * 0.725 / aspect).
  void ZoomOut(float a, std::function<void()> onComplete);
  /// Camera to x = 0 and the tower's top in 1.5 s; the callback ends the vertical move.
  void TopView(std::function<void()> onVerticalComplete);
  /// The intro's strike on the hero: plain hits flinch him, the finishing one throws him down.
  void Strike(const AttackAnimData& data, std::function<void()> finishingSound);
  /// Camera to the clamped point at `target` and size 5 in 1.5 s.
  tween::Tween FrameCamera(Vec3 target);
  void HideHeroNumber();
  void ButtonWin();
  void ButtonLose();
  void EndLevelChallenge();
  /// Writes the outcome once; false when the battle had already ended.
  /// playedLevel: the 1-based level number when the record already counts the win (0: from the record).
  bool EndBattle(const char* result, int playedLevel = 0);

  RoutineId gameLoop_, capping_;
  bool ended_ = false;
  std::string outcome_;
};

}  // namespace tb
