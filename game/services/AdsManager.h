// The advertising facade the game talks to. Until the advertising SDKs are
// wired in, every request finishes at once (a rewarded advertisement counts as
// watched) and leaves an "ads" trace line, so battles and tests run through
// the same paths they will take with real advertisements.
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

  /// Hidden once a smooth interstitial's flow has finished.
  Ref<Node> panelSmoothInter;
  /// What the next rewarded request answers (the stand-in's only setting).
  bool rewardedSucceeds = true;

  void ShowInterstitial(const std::string& placement, Callback onFinish);
  void ShowSmoothInter(const std::string& placement, Callback onFinish);
  /// OnFinish when the advertisement was watched to the end, OnFail otherwise.
  void ShowRewardedAd(const std::string& nameEvent, Callback OnFinish, Callback OnFail);

  void RemapRefs(const CloneMap& m) override { m.Remap(panelSmoothInter); }
};

}  // namespace tb
