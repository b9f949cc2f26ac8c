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
  shown = Balance();
  if (amountText) amountText->text = std::to_string(shown);
}

void CurrencyUI::ChangeAmount(float time, bool pulse) {
  const int target = Balance();
  if (count_) count_.Kill();
  Ref<CurrencyUI> self(this);
  count_ = tween::Int(shown, target, time, [self](int v) {
             if (!self) return;
             self->shown = v;
             if (self->amountText) self->amountText->text = std::to_string(v);
           }).SetLink(this);
  if (pulse) {
    node()->SetLocalScale({1, 1, 1});
    tween::Scale(node(), 1.15f, time * 0.5f).SetLoops(2, tween::LoopType::Yoyo).SetLink(node());
  }
}

void RegisterCurrencyWidget() {
  UiTypeInfo info;
  info.style = UiTypeInfo::StyleKind::Box;
  info.fields = {"currency"};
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
    auto* c = n->AddComponent<CurrencyUI>();
    c->currency = diamond ? Currency::Diamond : Currency::Coin;
    const Vec2 size = GetRect(n)->sizeDelta;
    Node* icon = CreateUiNode("Icon", n);
    RectTransform* irt = GetRect(icon);
    irt->SetAnchors({0, 0.5f}, {0, 0.5f});
    irt->sizeDelta = {size.y * 1.1f, size.y * 1.1f};
    irt->anchoredPosition = {size.y * 0.3f, 0};
    auto* img = icon->AddComponent<Image>();
    img->spriteName = diamond ? "diamond" : "coin";
    img->raycastTarget = false;
    Node* label = CreateUiNode("Amount", n);
    RectTransform* lrt = GetRect(label);
    lrt->Stretch();
    lrt->sizeDelta = {-size.y * 1.1f, 0};
    lrt->anchoredPosition = {size.y * 0.45f, 0};
    auto* t = label->AddComponent<Text>();
    if (const UiTextStyle* ts = th.Text("counter")) th.ApplyText(*ts, *t);
    t->text = "0";
    c->amountText = Ref<Text>(t);
  };
  UiTypes::Register("currency", info);
}

}  // namespace tb
