// Where the built-in advertising network puts its advertisements on screen.
// The host runs on the main thread and reports what the player does; the
// network passes those reports on as SDK callbacks.
#pragma once

#include <functional>
#include <string>

#include "game/services/ServicesConfig.h"

namespace tb {

struct AdScreenRequest {
  AdFormat format = AdFormat::Interstitial;
  std::string placement, networkName, creative;
  float closeAfter = 5;  ///< interstitial, app-open: seconds before the close button shows
  float duration = 15;   ///< rewarded: the countdown before the reward
};

struct AdScreenEvents {
  std::function<void()> shown, clicked, rewarded, closed;
};

class AdScreenHost {
 public:
  virtual ~AdScreenHost() = default;
  /// Puts an advertisement up; 0 when it cannot be shown.
  virtual int Open(const AdScreenRequest& request, AdScreenEvents events) = 0;
  /// Takes a screen down without a close report (banners, rectangles).
  virtual void Close(int id) = 0;
  /// Height of the bottom banner strip in canvas units (0: the host shows no banner).
  virtual float BannerHeight() const { return 0; }

  /// The host of the run (null: advertisements cannot be displayed).
  static AdScreenHost* Current();
  static void SetCurrent(AdScreenHost* host);
};

}  // namespace tb
