// The challenge chooser over the home screen: a frame (PopupChallengeMenu) with
// a strip of cards (SwipeChallengeMenu), one per row of the reward table. Each
// card shows its level's tower, goal and reward; the strip follows the finger
// and, on release, snaps to the card whose band holds the scroll value. Arrows
// step one card, the mode badge shows the centred row's mode, and PLAY starts
// the centred level through a rewarded ad.
#pragma once

#include <string>
#include <vector>

#include "engine/tween/Tween.h"
#include "game/content/LevelData.h"
#include "game/ui/UiScreen.h"

namespace tb {

class CanvasGroup;
class ScrollView;
class Text;
class PopupChallengeMenu;

/// The popup's name for UIManager::ShowPopup.
inline constexpr const char* kPopupChallengeMenu = "PopupChallengeMenu";

class SwipeChallengeMenu : public Component {
  TB_COMPONENT(SwipeChallengeMenu)
 public:
  Ref<ScrollView> scrollBar;
  Ref<Text> levelText, diamondText, coinText;
  ChallengeRewardScriptable challengeRewards;
  float scrollPos = 0;
  std::vector<float> pos;
  Ref<CanvasGroup> leftPointer, rightPointer;
  bool isClick = false, isChange = false;
  int currentLevelIndex = -1;
  Ref<Node> typeNormalObj, typeBlockObj;
  Ref<PopupChallengeMenu> popupChallengeMenu;
  /// The cards, one per reward row, in order.
  std::vector<Ref<Node>> cards;
  float snapDuration = 0.5f;

  void Start() override;
  void Update() override;
  void RemapRefs(const CloneMap& m) override;

  void ReloadUI(int i);
  void ClickLeftPointer();
  void ClickRightPointer();
  void ClickPlay();
  int rows() const { return static_cast<int>(challengeRewards.allCHallengeRewards.size()); }

 private:
  void MoveTo(float value);
  tween::Tween snap_;
};

class PopupChallengeMenu : public PopupBase {
  TB_COMPONENT(PopupChallengeMenu)
 public:
  Ref<Node> buttonBackTranform;
  Ref<SwipeChallengeMenu> swipe;
  /// How far the back button starts off its place (canvas units).
  float backOffset = 400;

  void Bind(UiBinder& b) override;
  void Show() override;
  void Close() override;
  void RemapRefs(const CloneMap& m) override;

 private:
  Vec2 backHome_{};
  bool backHomeKnown_ = false;
};

/// Draws level's tower into `parent` (a card's picture area): cells, blocked cells, the
/// hero's start cell, each occupant as a coloured token with its number, and the roof goal.
void BuildTowerPicture(const ChallengeLevelScriptable& level, Node* parent);

}  // namespace tb
