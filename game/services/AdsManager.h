// Advertising facade. Until the mediation service is wired in, every request
// finishes at once (a rewarded advertisement counts as watched) and is written
// to the run's trace as "ads" {"kind", "placement"}. Works without an instance
// in the scene too: the operations are static.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Singleton.h"

namespace tb {

class AdsManager : public SingletonBehaviour<AdsManager> {
  TB_COMPONENT(AdsManager)
 public:
  using Callback = std::function<void()>;

  /// The smooth interstitial's overlay; hidden when its flow ends.
  Ref<Node> panelSmoothInter;

  static void ShowInterstitial(const std::string& placement, Callback onFinish);
  /// An interstitial behind a short fade-in overlay.
  static void ShowSmoothInter(const std::string& placement, Callback onFinish);
  /// onFinish when the advertisement was watched to the end, onFail otherwise.
  static void ShowRewardedAd(const std::string& nameEvent, Callback onFinish, Callback onFail);
  /// Hides the smooth-interstitial overlay, when there is one.
  static void HideSmoothInter();
  /// The banner and the medium rectangle; screen changes swap them (end screens show the rectangle).
  static void ShowBanner();
  static void HideBanner();
  static void ShowMREC();
  static void HideMREC();
};

}  // namespace tb
