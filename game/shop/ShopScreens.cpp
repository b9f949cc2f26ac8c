#include "game/shop/ShopScreens.h"

#include "game/shop/PopupDailyReward.h"
#include "game/ui/UiScreen.h"

namespace tb {

void RegisterShopScreens() {
  UiScreens::RegisterPopup<PopupDailyReward>(ui::PopupType::DailyReward, "popup_daily_reward");
}

}  // namespace tb
