// The shop popup: head, body, set and weapon skins in pages of three, each
// item with the one button that fits it (in use, use, buy with coins or
// diamonds, watch an advertisement, go to the lucky spin). The panel slides up
// while the home hero shrinks above it, so the player sees what he wears.
#pragma once

#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "game/shop/RewardRules.h"
#include "game/ui/UiScreen.h"

namespace tb {

class PopupShop;

class ShopItem : public Component {
  TB_COMPONENT(ShopItem)
 public:
  Ref<Image> icon, borderImage;
  Ref<RectTransform> iconRectTransform;
  Ref<Text> textPriceCoin, textPriceDiamond, textNotEnough;
  Ref<CanvasGroup> textNotEnoughCG;
  Ref<Node> objIcon, objButtonRemove, objButtonUse, objButtonBuyCoin, objButtonBuyDiamond, objButtonWatchAds,
      objButtonSpin;
  SkinData data;
  SkinType type = SkinType::Body;
  Ref<PopupShop> popupShop;
  int currentUsingId = 0;
  int index = 0;
  tween::Sequence notEnoughSequence;

  void Show(const SkinData& data, SkinType type, int index);
  void ResetUI();
  void DisableAll();
  void ChangeSkin(int id);
  void BuySkin();
  bool shown() const;

  void ButtonIcon();
  void ButtonRemove() {}
  void ButtonUse();
  void ButtonBuyCoin();
  void ButtonBuyDiamond();
  void ButtonBuyWatchAds();
  void ButtonSpin();
  void RemapRefs(const CloneMap& m) override;

 private:
  void NotEnough(const char* message);
};

class ShopItemGroup : public Component {
  TB_COMPONENT(ShopItemGroup)
 public:
  std::vector<Ref<ShopItem>> items;
  int nextUseIndex = 0;

  void Init();
  void ShowSkin(const SkinData& data, SkinType type, int index);
  void ResetAllUI();
  void RemapRefs(const CloneMap& m) override {
    for (auto& i : items) m.Remap(i);
  }
};

class PopupShop : public PopupBase {
  TB_COMPONENT(PopupShop)
 public:
  Ref<RectTransform> buttonBackTranform, contentTransform, paginationTransform, shopPanelTransform, listButtonTransform;
  Ref<Node> pageTemplate, dotTemplate;
  std::vector<Ref<ShopItemGroup>> itemGroups;
  /// One per page; the current page's dot is lit.
  std::vector<Ref<Node>> paginationDots;
  Ref<ScrollView> scrollView;
  Ref<Image> imageHeadButton, imageBodyButton, imageSetButton, imageWeaponButton;
  SkinType currentType = SkinType::Body;

  void Bind(UiBinder& b) override;
  void Show() override;
  void FadeInAnimation() override;
  void Close() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void UpdateListSkin();
  void ResetAllUI();
  void ChangeActiveButton(SkinType type);
  void ButtonHead() { Tab(SkinType::Head); }
  void ButtonBody() { Tab(SkinType::Body); }
  void ButtonSet() { Tab(SkinType::Set); }
  void ButtonWeapon() { Tab(SkinType::Weapon); }

 private:
  void Tab(SkinType type);
  ShopItemGroup* MakePage();
  /// The home hero's spot as it was before the shop moved it.
  Vec2 spotPos_{}, spotSize_{};
  bool spotNoted_ = false;
};

}  // namespace tb
