/*
 * Shows a currency balance and animates it towards the saved record. CoinUI and DiamondUI fetch
 * the target from the record, the base class picks a rise or a fall by comparing it with the shown
 * number, and Animate runs the tint, the pulse and the count. The record therefore has to be
 * updated before ChangeAmount is called. RegisterCurrencyWidget teaches the layout system to check
 * and build the counter with its icon and label.
 */
#include "game/ui/CurrencyUI.h"

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/DataManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiTheme.h"

namespace tb {

int CurrencyUI::Balance() const {
  if (!DataManager::Exists() || !DataManager::instance->dataSaved) return 0;
  const Data& d = *DataManager::instance->dataSaved;
  return currency == Currency::Diamond ? d.diamond : d.coin;
}

void CurrencyUI::Start() {
  // The resting colour is captured once, since reading it later could pick up a half-finished
  // tint.
  if (amountTMP && !baseKnown_) {
    baseColor_ = amountTMP->color;
    baseKnown_ = true;
  }
  SetCurrentAmount(Balance());
  newAmount = currentAmount;
}

// The class changes the number only through here, which keeps currentAmount equal to the text on
// screen.
void CurrencyUI::SetCurrentAmount(int value) {
  currentAmount = value;
  if (amountTMP) amountTMP->text = std::to_string(value);
}

void CurrencyUI::ChangeAmount(float time, bool isScale) {
  if (currentAmount == newAmount) return;
  if (currentAmount < newAmount)
    IncreaseAmount(time, isScale);
  else
    DecreaseAmount(time, false);  // a falling counter never pulses
}

// The target is read first because the base method only compares newAmount with the shown value; a
// balance that has not moved starts no animation.
void CoinUI::ChangeAmount(float time, bool isScale) {
  newAmount = Balance();
  CurrencyUI::ChangeAmount(time, isScale);
}

void DiamondUI::ChangeAmount(float time, bool isScale) {
  newAmount = Balance();
  CurrencyUI::ChangeAmount(time, isScale);
}

void CurrencyUI::IncreaseAmount(float time, bool isScale) { Animate(time, isScale, Color{0, 1, 0, 1}); }

void CurrencyUI::DecreaseAmount(float time, bool isScale) { Animate(time, isScale, Color{1, 0, 0, 1}); }

void CurrencyUI::Animate(float time, bool isScale, Color tint) {
  // Covers a change requested before Start has captured the colour.
  if (amountTMP && !baseKnown_) {
    baseColor_ = amountTMP->color;
    baseKnown_ = true;
  }
  // A duration below 0.01, such as 0, writes the number directly with neither tint nor pulse.
  if (time < 0.01f) {
    SetCurrentAmount(newAmount);
    return;
  }
  if (scaleAndColorSequence) scaleAndColorSequence.Complete();
  // The curve rises and returns, so the pulse and the tint are eased from the resting look.
  if (iconTransform) iconTransform->SetLocalScale({1, 1, 1});
  if (amountTMP) amountTMP->color = baseColor_;
  scaleAndColorSequence = tween::NewSequence();
  if (isScale && iconTransform)
    scaleAndColorSequence.Join(tween::Scale(iconTransform.get(), 1.2f, time).SetEase(animationCurve));
  if (amountTMP) {
    Ref<Text> text = amountTMP;
    const Color from = baseColor_;
    // With the default curve and a time of 0.5, k peaks at 0.35 * 0.5 = 0.175 s and is back at 0
    // by the end. A white label tinting green passes through (0.5, 1, 0.5) at k = 0.5. Alpha stays
    // at its resting value.
    scaleAndColorSequence.Join(
        tween::Float(0, 1, time, [text, from, tint](float k) {
          if (text)
            text->color = Color{Lerp(from.r, tint.r, k), Lerp(from.g, tint.g, k), Lerp(from.b, tint.b, k), from.a};
        }).SetEase(animationCurve));
  }
  scaleAndColorSequence.SetAutoKill(false).SetLink(this);
  // The running count is finished before currentAmount is read as the new start. If a count from
  // 100 to 150 is at 120 when the balance becomes 180, the next one runs from 150 to 180.
  if (increaseAmountTweener) increaseAmountTweener.Complete(true);
  Ref<CurrencyUI> self(this);
  increaseAmountTweener = tween::Int(currentAmount, newAmount, time,
                                     [self](int v) {
                                       if (self) self->SetCurrentAmount(v);
                                     })
                              .SetEase(tween::Ease::Linear)
                              .SetAutoKill(false)
                              .SetLink(this);
}

void RegisterCurrencyWidget() {
  UiTypeInfo info;
  info.style = UiTypeInfo::StyleKind::Box;
  info.fields = {"currency"};
  // Anything but the two known names is reported with the node's pointer, so a typo does not
  // silently become a coin counter.
  info.check = [](const UiNodeSpec& s, const UiTheme&, std::vector<std::string>& e) {
    const auto& f = s.fields;
    if (!f.contains("currency") || !(f["currency"] == "coin" || f["currency"] == "diamond"))
      e.push_back(s.pointer + "/currency: expected \"coin\" or \"diamond\"");
  };
  info.build = [](Node* n, const UiNodeSpec& s, const UiTheme& th) {
    const bool diamond = s.fields.value("currency", "coin") == "diamond";
    auto* bg = n->AddComponent<Image>();
    if (const UiBoxStyle* b = th.Box(s.fields.value("style", "counter"))) th.ApplyBox(*b, *bg);
    bg->raycastTarget = false;
    CurrencyUI* c = diamond ? static_cast<CurrencyUI*>(n->AddComponent<DiamondUI>())
                            : static_cast<CurrencyUI*>(n->AddComponent<CoinUI>());
    // Icon and label are sized from the box height, so sizeDelta must be set before build runs. A
    // height of 60 gives a 66 by 66 icon offset 18 from the left edge, and a label 66 narrower
    // than the box, shifted 27 to the right.
    const Vec2 size = GetRect(n)->sizeDelta;
    Node* icon = CreateUiNode("Icon", n);
    RectTransform* irt = GetRect(icon);
    irt->SetAnchors({0, 0.5f}, {0, 0.5f});
    irt->sizeDelta = {size.y * 1.1f, size.y * 1.1f};
    irt->anchoredPosition = {size.y * 0.3f, 0};
    auto* img = icon->AddComponent<Image>();
    c->iconTransform = Ref<Node>(icon);
    img->spriteName = diamond ? "diamond" : "coin";
    img->raycastTarget = false;
    Node* label = CreateUiNode("Amount", n);
    RectTransform* lrt = GetRect(label);
    lrt->Stretch();
    lrt->sizeDelta = {-size.y * 1.1f, 0};
    lrt->anchoredPosition = {size.y * 0.45f, 0};
    auto* t = label->AddComponent<Text>();
    if (const UiTextStyle* ts = th.Text("counter")) th.ApplyText(*ts, *t);
    // Holds the place until Start writes the real balance.
    t->text = "0";
    c->amountTMP = Ref<Text>(t);
  };
  UiTypes::Register("currency", info);
}

}  // namespace tb
