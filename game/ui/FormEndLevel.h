// The level end screen of the main game. A win pays the level reward of 100
// coins, multiplied by the swinging needle (free on the first levels, for a
// rewarded ad later; doubled in the gift-coin period), then leads to the next
// level or the castle. A loss offers a skip for an ad with a 5 s timer, then a
// retry. The shop, the castle and home are reachable either way, and after the
// first level a star-rating panel may open the store page.
#pragma once

#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Image;
class Text;

class FormEndLevel : public FormBase {
  TB_COMPONENT(FormEndLevel)
 public:
  Ref<Node> objWin, objWinTitle, objIndicator, objButtonCollect, objButtonCollectMultiTransform;
  Ref<Text> multiRewardTMP, multiRewardExtraTMP, normalRewardExtraTMP, multiRewardEarlyTMP, multiRewardEarlyExtraTMP;
  Ref<Node> objButtonCollectExtra, objButtonCollectMultiExtraTransform, extraMultiGO;
  Ref<Node> objBtnCollecMultiNoAds, objBtnCollecMultiNoAdsExtra;
  Ref<Node> obj2DLose, objLose, objLoseTitle, playerPositionLose;
  Ref<Node> objOffer, objButtonSkip, objButtonNoThanks, objButtonRetry, objButtonBack;
  Ref<Image> fillImage;
  Ref<Node> objButtonCastleLocked, objButtonCastleUnlocked, objButtonShopTransform, objButtonCastleTransform;
  Ref<Node> rateGamePopup, rateGameSubmitBtn;
  /// Where the medium rectangle sits on this screen; hidden while the rating panel is up.
  Ref<Node> mrecSlot;
  std::vector<Ref<Image>> startImgs;
  /// The store page, opened after a good rating (a setting of the layout).
  std::string storePageUrl = "https://play.google.com/store/apps/details?id=com.towerbreaker.game";

  /// How far the shop and castle buttons slide in from (canvas units).
  float slideOffset = 700;
  int multiValue = 2;
  bool isExtra = false, isStop = false, isGoodRate = false;

  void Bind(UiBinder& b) override;
  void Start() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ButtonCollect(bool extra);
  void ButtonCollectMulti(bool extra);
  void ButtonCollectMultiNoAds(bool extra);
  void ButtonShop();
  void ButtonCastle();
  void ButtonBack();
  void ButtonSkip();
  void ButtonNoThanks();
  void ButtonRetry();
  void ButtonRateGame(int star);
  void RateGame();
  void CloseRateGame();
  void OpenRateGame();

  /// The needle's angle now, degrees.
  float NeedleAngle() const;
  /// The next-screen rule after a reward.
  static void GoNextAfterReward();

 private:
  void PauseNeedle(bool paused);
  void CountText(Text* text, int from, int to, const std::string& prefix);
  void Later(float seconds, std::function<void()> fn);
  tween::Tween indicatorTweener, collectMultiTweener, skipPulse_;
  float needleAngle_ = 103;
  Color normStar_, lightStar_;
};

}  // namespace tb
