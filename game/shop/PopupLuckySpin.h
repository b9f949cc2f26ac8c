// The lucky-spin popup: a wheel of equally likely prizes (one Spin-only body
// skin or 10 diamonds, 5 and 10 diamonds, the authored coin amounts) in a
// shuffled order, a free spin every 30 minutes and advertisement spins.
#pragma once

#include <vector>

#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/shop/RewardRules.h"
#include "game/ui/UiScreen.h"

namespace tb {

class LuckySpinPiece : public Component {
  TB_COMPONENT(LuckySpinPiece)
 public:
  Ref<Node> myTransform, contentTransform;
  Ref<Image> sliceImage, iconImage, stickImage;
  Ref<Text> amountTMP;
  SpinPiece piece;

  void Init(const SkinData& bodyData);
  void Init(int amount, SpinRewardType type);
  int Amount() const { return piece.amount; }
  void SetAmount(int amount);
  /// The prize reads upright whatever the wheel's angle.
  void LateUpdate() override;
  void RemapRefs(const CloneMap& m) override;
};

class PopupLuckySpin : public PopupBase {
  TB_COMPONENT(PopupLuckySpin)
 public:
  Ref<Node> objButtonSpinEnable, objButtonSpinDisable, circleTransform, pieceTemplate;
  Ref<Text> textTimeSpinCD;
  std::vector<Ref<LuckySpinPiece>> pieces;
  std::vector<int> coinRewardAmounts{50, 100, 150, 200, 300};
  int roundCount = 6;
  float duration = 4.5f;
  tween::Curve spinAnimationCurve;
  Ref<Node> objRewardSkin, collectButton;
  Ref<Image> stickRewardImage;
  bool isCanClose = true;
  bool isSpinning = false;
  int skinID = -1;
  /// The wedge the last spin landed on (for tests and the trace).
  int lastPrize = -1;

  void Bind(UiBinder& b) override;
  void Show() override;
  void Close() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ReloadUI();
  void DrawPieces();
  void StartSpinning();
  void ButtonSpinFree();
  void ButtonSpinAds();
  void ButtonCollectStick();

 private:
  void Pay(int k);
  bool counting_ = false;
  tween::Tween spinTween_, collectPulse_;
};

}  // namespace tb
