// A compact win popup (100 coins, or a multiple under a swinging needle) and a
// compact lose popup (a timed offer, then a retry). No screen of the game's flow
// opens them; the level end screen plays their part there.
#pragma once

#include "engine/tween/Tween.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Image;
class Text;

inline constexpr const char* kPopupWin = "win";
inline constexpr const char* kPopupLose = "lose";

class PopupWin : public PopupBase {
  TB_COMPONENT(PopupWin)
 public:
  Ref<Node> objButtonCollectMulti, objButtonCollect, indicatorTransform;
  Ref<Text> textRewardMulti, textReward;
  int multiValue = 2;

  void Bind(UiBinder& b) override;
  void Show() override;
  void Update() override;
  void ButtonCollectMulti();
  void ButtonCollect();
  void RemapRefs(const CloneMap& m) override;

 private:
  void Collect(int coins);
  tween::Tween indicatorTweener, pulse_;
  float angle_ = 15, sinceRead_ = 0;
};

class PopupLose : public PopupBase {
  TB_COMPONENT(PopupLose)
 public:
  Ref<Node> objOffer, objButtonRetry, objNoThanks;
  Ref<Image> fillImage;
  float offerDuration = 5;

  void Bind(UiBinder& b) override;
  void Show() override;
  void ButtonSkip();
  void ButtonNoThanks();
  void ButtonRetry();
  void RemapRefs(const CloneMap& m) override;
};

void RegisterWinLosePopups();

}  // namespace tb
