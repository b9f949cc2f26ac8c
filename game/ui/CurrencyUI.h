// A currency counter (coins or diamonds): an icon and a number that counts to
// the save record's balance with a scale pulse. Registered as the layout type
// "currency" with the field "currency": "coin" | "diamond".
#pragma once

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "game/foundation/Data.h"

namespace tb {

class Text;

class CurrencyUI : public Component {
  TB_COMPONENT(CurrencyUI)
 public:
  Currency currency = Currency::Coin;
  Ref<Text> amountText;
  int shown = 0;

  void Start() override;
  /// Counts the number to the record's balance over `time` seconds; pulse: a scale bounce.
  void ChangeAmount(float time, bool pulse);
  void RemapRefs(const CloneMap& m) override { m.Remap(amountText); }

  /// The record's balance for this counter (0 without a record).
  int Balance() const;

 private:
  tween::Tween count_;
};

/// Registers the "currency" layout type.
void RegisterCurrencyWidget();

}  // namespace tb
