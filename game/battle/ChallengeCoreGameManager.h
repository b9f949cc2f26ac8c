// The battle controller, reduced to what the level builder hands over: the
// two lists it fills and the two ways a battle starts. The controller's real
// body (input loop, hints, capping) replaces this.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"
#include "game/actors/AttackAnimations.h"

namespace tb {

class BossChallenge;
class ChallengeEnemy;
class ChallengeWall;
class DiamondChallenge;
class DivObsChallenge;
class GirlChallenge;
class ItemChallenge;
class MonsterChallenge;
class ObsChallenge;
class StickChallenge;
class StickSkinChallenge;
class TreasureChallenge;
class WeaponAdChallenge;
class WeaponChallenge;

class ChallengeCoreGameManager : public SingletonBehaviour<ChallengeCoreGameManager> {
  TB_COMPONENT(ChallengeCoreGameManager)
 public:
  std::vector<Ref<ChallengeEnemy>> allEnemies;  // counted towards clearing the level
  std::vector<Ref<Node>> allFightEnemies;       // sticks, monsters and giant bosses

  int startGameCalls = 0;
  int startGameMainGameCalls = 0;
  int followTargetStartFollowPlayerCalls = 0;

  void StartGame() { ++startGameCalls; }
  void StartGameMainGame() { ++startGameMainGameCalls; }
  /// End of the camera's scripted look at a target.
  void FollowTargetStartFollowPlayer() { ++followTargetStartFollowPlayerCalls; }

  // ---- controller stand-in (the controller's own body replaces it) ----
  bool canEraseWall = false;
  bool isMainGame = false;
  float xFloorOffset = 0.5f;  // the hero's standing point inside a cell
  float scaleRate = 0.5f;     // the hero's growth on the roof, per tower column
  Ref<ChallengeWall> currentWall;
  int showRecommendWallCalls = 0;
  int winLevelCalls = 0;
  int winLevelGirlCalls = 0;
  int loseCalls = 0;
  /// canEraseWall, then the wall hints.
  void ResumePlay();
  /// The final stage once nothing counted is left, else ResumePlay.
  void ContinueOrFinish();
  void ShowRecommendWall();
  void WinLevel();
  void WinLevelGirl();
  void Lose();

  // ---- encounters: wall break, duels, pickups, final stage (ChallengeCoreGameManager_*.cpp) ----
  /// Opens the skin offer for a skin pickup; the offer calls MiniFightStickSkin when it closes.
  /// Unset: the offer is declined at once.
  std::function<void(StickSkinChallenge*)> popUpStickSkin;
  /// Whether the screen shows the challenge HUD (the ad weapon's placement); unset: !isMainGame.
  std::function<bool()> hasChallengeHud;

  /// Breaks the tapped wall, then the fall, the hero's travel and the encounter.
  void CheckFight(ChallengeWall* startFightWall);
  /// The meeting with `enemy`, by its kind.
  void StartFight(ChallengeEnemy* enemy);

  void FightStick(StickChallenge* stick);
  void MiniStickWin(const AttackAnimData& attackAnimData, StickChallenge* stick, Vec3 originalPos, bool isJumpBack);
  void MiniStickLose(const AttackAnimData& attackAnimData, StickChallenge* stick, Vec3 originalPos, bool isJumpBack);
  void FightMonster(MonsterChallenge* monster);
  void PlayerAttackMonster(MonsterChallenge* monster, Vec3 originalPos);
  void MiniMonsterWin(const AttackAnimData& attackAnimData, MonsterChallenge* monster, Vec3 originalPos,
                      bool isJumpBack);

  void FightWeapon(WeaponChallenge* weapon);
  void FightWeaponAd(WeaponAdChallenge* weaponAd);
  void MiniHitWeaponAd(WeaponAdChallenge* weaponAd);
  void FightStickSkin(StickSkinChallenge* stickSkin);
  void MiniFightStickSkin(StickSkinChallenge* stickSkin);
  void FightObs(ObsChallenge* obs);
  void FightDivObs(DivObsChallenge* divObs);
  void FightItem(ItemChallenge* item);
  void FightDiamond(DiamondChallenge* diamond);

  /// Nothing counted is left: the roof sequence of the level's goal, or the win.
  void FinalStage();
  void FightBoss(BossChallenge* boss);
  void MiniBossWin(const AttackAnimData& comboAttack, BossChallenge* boss, Vec3 originalPos, bool isJumpBack);
  void FightRainbow(BossChallenge* rainbowBoss);
  void MiniRainbowWin(const AttackAnimData& comboAttack, BossChallenge* rainbowBoss, Vec3 originalPos,
                      bool isJumpBack);
  void HitTreasure(TreasureChallenge* finalTreasure);
  void HitGirl(GirlChallenge* finalGirl);
  void ClaimDiamond(DiamondChallenge* finalDiamond);
  void FightTreasure(TreasureChallenge* treasure);
  void FightGirl(GirlChallenge* girl);
  // The roof climbs of the final stage.
  void BossClimb();
  void RainbowClimb();
  void TreasureClimb();
  void GirlClimb();
  void DiamondClimb();

 private:
  // Shared by the encounter files.
  bool LevelCleared() const;
  void RemoveFightEnemy(ChallengeEnemy* enemy);
  void WrapUpWin();
  /// The hero's winning attack on a stick or monster: blows, the absorbed strength, the death, the wrap-up.
  void HeroStrike(const AttackAnimData& attackAnimData, ChallengeEnemy* target, Vec3 originalPos, bool isJumpBack);
  void BossWin(const AttackAnimData& comboAttack, BossChallenge* boss, Vec3 originalPos, bool isJumpBack,
               bool rainbow);
  void FightGiant(BossChallenge* boss, bool rainbow);
  void ClimbTo(Vec3 roofPos, std::function<void()> grown);
};

}  // namespace tb
