// The home screen: the next level's number, six progress markers, the hero in
// his saved skin and weapon, the start button and the side buttons (shop,
// daily reward, lucky spin, castle, challenges) with their badges, and the
// appear / disappear sequences the popups play.
#pragma once

#include <vector>

#include "engine/core/Singleton.h"
#include "engine/storage/Json.h"
#include "engine/tween/Tween.h"
#include "game/content/WeaponData.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Text;
class SkeletonAnimation;
class AudioSource;

/// One level-progress marker: looks 0 (current), 1 (coming) and 2 (passed).
class ProgressCastle : public Component {
  TB_COMPONENT(ProgressCastle)
 public:
  std::vector<Ref<Node>> objCastle;
  tween::Tween progressCastleTweener;
  int state = -1;

  void Init(int state);
  void RemapRefs(const CloneMap& m) override {
    for (auto& r : objCastle) m.Remap(r);
  }
};

class FormHome : public FormBase {
  TB_COMPONENT(FormHome)
 public:
  Ref<Node> objButtonSettings, objMyCastleUnlock, objMyCatleLock, objDailyRewardNoti, objLuckySpinNoti;
  std::vector<Ref<Node>> leftButtonTransform, rightButtonTransform;
  Ref<Node> buttonStartTransform, titleTransform, bgTransform;
  Ref<Text> levelText, challengeLevelText;
  Ref<Node> objChallengeLock, objChallengeUnlock, objChallengeMenu;
  std::vector<Ref<ProgressCastle>> progressCastles;
  tween::Sequence buttonSequence, progressCastleSequence;
  bool isStart = false;
  /// How far off-screen the side buttons start (canvas units, scene data).
  float sideButtonOffset = 440;

  void Bind(UiBinder& b) override;
  void Start() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ButtonAppearAnimation();
  void ButtonDisappearAnimation();
  void SetActiveButton(bool active);
  void UpdateNoti();

  void ButtonSettings();
  void ButtonDailyReward();
  void ButtonChallenge();
  void ButtonLuckySpin();
  void ButtonShop();
  void ButtonMyCastle();
  void ButtonStart();
  void ButtonWin();
  void ButtonLose();

 private:
  tween::Tween startPulse_;
};

/// The hero figure of the home and level-end screens, in the saved skin and weapon.
class HomePlayer : public SingletonBehaviour<HomePlayer> {
  TB_COMPONENT(HomePlayer)
 public:
  Ref<SkeletonAnimation> skeletonAnim;
  WeaponData currentWeapon;
  int currentSkinId = 0;
  Ref<AudioSource> startAudio;
  /// The UI rectangle he stands in (feet at its bottom, his height its height).
  Ref<RectTransform> spot;

  void Start() override;
  void LateUpdate() override;
  void RemapRefs(const CloneMap& m) override;

  void LoadCurrentSkin();
  void UseWeapon(int weaponId);
  void RemoveItem(int weaponId);
  void UseSkin(int skinId);
  void ChangeSkin(int skinId);
  void EquipWeapon(int weaponId);
  void StartGame();
  void DanceWin();
  void Cry();
  void JumpUp();
  void JumpDown();

 private:
  void ApplyWeapon(int weaponId);
  void SetRig(int skinId);
  void Play(const std::string& anim, bool loop);
  void IdleLater();
  tween::Tween idleLater_;
};

/// Puts the hero's catalogues (animations, skins) in the active scene when it has none, and the
/// home hero standing in `spot`. Returns the hero.
HomePlayer* AddHomePlayer(RectTransform* spot);

}  // namespace tb
