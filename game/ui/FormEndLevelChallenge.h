// The challenge end screen (scene EndLevelChallenge). A win grants the level's
// diamonds at once and offers its coins: collect them, multiply them by the
// swinging needle (x2, x3, x5) for a rewarded ad, or multiply them without one.
// In the gift-coin period the "extra" buttons pay the doubled amount themselves
// and count it up. A loss offers a retry. Back, shop and castle leave at any time.
#pragma once

#include <functional>
#include <string>

#include "engine/tween/Tween.h"
#include "game/content/LevelData.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Text;

class FormEndLevelChallenge : public FormBase {
  TB_COMPONENT(FormEndLevelChallenge)
 public:
  Ref<Node> objWin, objWinTitle, obj2DLose, objLose, objLoseTitle, playerPositionLose, objIndicator;
  Ref<Node> objButtonCollectMultiTransform, objButtonCollectMultiExtraTransform;
  Ref<Node> objBtnCollecMultiNoAds, objBtnCollecMultiNoAdsExtra, objButtonCollect, objButtonCollectExtra;
  Ref<Text> multiRewardTMP, multiRewardEarlyTMP, multiRewardExtraTMP, multiRewardEarlyExtraTMP, normalRewardExtraTMP;
  Ref<Text> baseCoinCollectText, baseCoinExtraCollectText, diamondRewardText;
  Ref<Node> extraMultiGO, objButtonNoThanks, objButtonRetry, objOffer, objButtonBack, objButtonCastle;
  ChallengeRewardScriptable challengeRewards;
  tween::Tween indicatorTweener, collectMultiTweener;
  int multiValue = 2;
  bool isExtra = false, isStop = false;
  int baseCoinReward = 0, baseDiamondReward = 0;

  void Bind(UiBinder& b) override;
  void Start() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ButtonCollect(bool extra);
  void ButtonCollectMulti(bool extra);
  void ButtonCollectMultiNoAds(bool extra);
  void ButtonBack();
  void ButtonSkip();
  void ButtonNoThanks();
  void ButtonRetry();
  void ButtonCastle();
  void ButtonShop();

  /// The needle's angle now, degrees.
  float NeedleAngle() const { return needleAngle_; }

 private:
  void PauseNeedle(bool paused);
  void PayMultiplied(bool extra, Text* countA, Text* countB);
  void CountUp(Text* text, int from, int to, const std::string& prefix);
  void After(float seconds, std::function<void()> fn);
  float needleAngle_ = 103;
};

}  // namespace tb
