// The gift-coin button of the home, level and challenge screens: a rewarded
// advertisement starts (or extends by 5 minutes) a period in which coin gains
// count twice; the button shows "x2" or the time left.
#pragma once

#include "engine/ui/Graphic.h"
#include "game/ui/UiScreen.h"

namespace tb {

class ButtonGiftCoin : public Component {
  TB_COMPONENT(ButtonGiftCoin)
 public:
  enum class Place { Home, Ingame, Challenge };
  Ref<Node> textNoBonus, textTimeGiftCoin, popUpGiftCoin;
  Ref<Text> timeText;
  Ref<Component> popupEffect;
  Place place = Place::Home;

  void OnEnable() override { ReloadUI(); }
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ReloadUI();
  void OnClickGiftCoin() { OpenPopup(); }
  void OpenPopup();
  void ClosePopup();
  void OnClickClaimRewardIngame();
  void OnClickClaimRewardHome();
  void OnClickClaimRewardChallenge();

 private:
  void Claim(const char* buttonName, const char* placement);
  bool counting_ = false;
};

/// Builds the button and its popup (layout "gift_coin") over a screen's root node.
ButtonGiftCoin* AddGiftCoinButton(Node* screenRoot, ButtonGiftCoin::Place place);

}  // namespace tb
