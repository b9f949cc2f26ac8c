// The offers around a main-game battle: the weapon choice before play (two
// random weapons with one strength bonus, paid with a rewarded ad), the
// challenge invitation, the skin offer that hands straight over to the weapon
// choice, and the offer of a skin pickup met on the grid (try it or own it).
#pragma once

#include <vector>

#include "engine/core/Random.h"
#include "game/ui/UiScreen.h"

namespace tb {

class Image;
class Text;
class StickSkinChallenge;

inline constexpr const char* kPopupOfferChallenge = "offer_challenge";
inline constexpr const char* kPopupSkinOffer = "skin_offer";
inline constexpr const char* kPopupWeaponOffer = "weapon_offer";

/// Two different weapon ids in [1, count) and a bonus in [5, 11); false when fewer than three weapons exist.
bool DrawWeaponChoice(int weaponCount, Random& random, int& left, int& right, int& bonus);

class PopupChooseWeaponChallenge : public PopupBase {
  TB_COMPONENT(PopupChooseWeaponChallenge)
 public:
  Ref<Image> leftWeaponIcon, rightWeaponIcon;
  Ref<Text> leftBonus, rightBonus;
  int leftWeaponID = 1, rightWeaponID = 2, bonusStrength = 5;

  void Bind(UiBinder& b) override;
  void Show() override;
  void Close() override;
  void ButtonLeftWeapon() { Choose(leftWeaponID); }
  void ButtonRightWeapon() { Choose(rightWeaponID); }
  void RemapRefs(const CloneMap& m) override;

 private:
  void Choose(int weaponId);
  void ShowIcon(Image* icon, int weaponId);
};

class PopupOfferChallenge : public PopupBase {
  TB_COMPONENT(PopupOfferChallenge)
 public:
  int challengeLevel = 0;
  std::vector<Ref<Node>> challengeLevelGOs;
  Ref<Text> levelText;

  void Bind(UiBinder& b) override;
  void Show() override;
  void AcceptChallenge();
  void Close() override;
  void RemapRefs(const CloneMap& m) override;
};

/// Closes itself as soon as it is shown and opens the weapon choice.
class PopupSkinOffer : public PopupBase {
  TB_COMPONENT(PopupSkinOffer)
 public:
  int skinId = -1;
  void Show() override;
  void Close() override;
};

class PopupWeaponOfferChallenge : public PopupBase {
  TB_COMPONENT(PopupWeaponOfferChallenge)
 public:
  Ref<Image> stickSkinImg;
  Ref<StickSkinChallenge> stickSkin;

  void Bind(UiBinder& b) override;
  void InitStickSkin(StickSkinChallenge* newStickSkin);
  void ButtonTry();
  void ButtonEquip();
  void Close() override;
  void RemapRefs(const CloneMap& m) override;
};

void RegisterOfferPopups();

}  // namespace tb
