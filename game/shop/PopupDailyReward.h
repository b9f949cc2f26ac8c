// The daily-reward popup: seven days of a weekly table, today's claim as it is
// or doubled by a rewarded advertisement.
#pragma once

#include <array>
#include <vector>

#include "engine/ui/Graphic.h"
#include "game/shop/RewardRules.h"
#include "game/ui/UiScreen.h"

namespace tb {

class DailyRewardItem : public Component {
  TB_COMPONENT(DailyRewardItem)
 public:
  Ref<Node> objIconCoin, objIconDiamond, objCheckMark, bgEffect;
  Ref<Text> textRewardAmount;
  DailyRewardData data;
  int dayIndex = 0;

  void Show(const DailyRewardData& data, bool isToday, int dayIndex);
  void ResetUI();
  void RemapRefs(const CloneMap& m) override;
};

class PopupDailyReward : public PopupBase {
  TB_COMPONENT(PopupDailyReward)
 public:
  Ref<Node> objButtonClaim, objButtonClaimAds, objClaimed, objButtonClaimAdsDisable;
  std::vector<Ref<DailyRewardItem>> items;
  std::vector<WeeklyRewardData> allRewardData;
  daily::View view;

  void Bind(UiBinder& b) override;
  void Show() override;
  void Close() override;
  void RemapRefs(const CloneMap& m) override;

  void ButtonClaim();
  void ButtonClaimAds();

 private:
  void Claim(int multiplier);
};

}  // namespace tb
