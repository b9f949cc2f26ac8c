// The currency counters (coins, diamonds): an icon and a number that counts
// to the save record's balance when asked, tinting green on a rise and red on a
// fall, and pulsing the icon on a rise. Registered as the layout type
// "currency" with the field "currency": "coin" | "diamond".
#pragma once

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "game/foundation/Data.h"

namespace tb {

class Text;

class CurrencyUI : public Component {
 public:
  CurrencyUI() = default;
  CurrencyUI(const CurrencyUI& o) = default;
  Currency currency = Currency::Coin;
  /// The icon: where flying icons land and what pulses.
  Ref<Node> iconTransform;
  Ref<Text> amountTMP;
  /// Shapes the pulse and the tint over a change; the default rises and returns.
  tween::Curve animationCurve = tween::Curve::Linear({{0, 0}, {0.35f, 1}, {1, 0}});
  int currentAmount = 0;
  int newAmount = 0;
  tween::Sequence scaleAndColorSequence;
  tween::Tween increaseAmountTweener;

  void Start() override;
  /// Stores the value and shows it.
  void SetCurrentAmount(int value);
  int CurrentAmount() const { return currentAmount; }
  /// Counts from the shown value to newAmount over `time`; a rise pulses the icon when isScale.
  virtual void ChangeAmount(float time = 0.5f, bool isScale = true);
  void RemapRefs(const CloneMap& m) override {
    m.Remap(iconTransform);
    m.Remap(amountTMP);
  }

  /// The record's balance for this counter (0 without a record).
  int Balance() const;

 protected:
  void IncreaseAmount(float time, bool isScale);
  void DecreaseAmount(float time, bool isScale);

 private:
  void Animate(float time, bool isScale, Color tint);
  Color baseColor_ = Color::White();
  bool baseKnown_ = false;
};

/// The coin counter: takes its target from the record's coins.
class CoinUI : public CurrencyUI {
  TB_COMPONENT(CoinUI)
 public:
  CoinUI() { currency = Currency::Coin; }
  void ChangeAmount(float time = 0.5f, bool isScale = true) override;
};

/// The diamond counter: takes its target from the record's diamonds.
class DiamondUI : public CurrencyUI {
  TB_COMPONENT(DiamondUI)
 public:
  DiamondUI() { currency = Currency::Diamond; }
  void ChangeAmount(float time = 0.5f, bool isScale = true) override;
};

/// Registers the "currency" layout type.
void RegisterCurrencyWidget();

}  // namespace tb
