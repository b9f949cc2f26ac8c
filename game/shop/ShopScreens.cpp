/*
 * Binds the daily-reward, lucky-spin and shop popup classes to their popup types, each with the
 * string name that is registered beside it.
 */
#include "game/shop/ShopScreens.h"

#include "game/shop/PopupDailyReward.h"
#include "game/shop/PopupLuckySpin.h"
#include "game/shop/PopupShop.h"
#include "game/ui/UiScreen.h"

namespace tb {

void RegisterShopScreens() {
  UiScreens::RegisterPopup<PopupDailyReward>(ui::PopupType::DailyReward, "popup_daily_reward");
  UiScreens::RegisterPopup<PopupLuckySpin>(ui::PopupType::LuckySpin, "popup_lucky_spin");
  UiScreens::RegisterPopup<PopupShop>(ui::PopupType::Shop, "popup_shop");
}

}  // namespace tb
