// Registers the shop, daily-reward, lucky-spin and gift-coin popups in place of their placeholders.
#pragma once

namespace tb {

void RegisterShopScreens();

}  // namespace tb
