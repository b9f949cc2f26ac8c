#include "game/services/AdsManager.h"

#include "engine/core/Trace.h"

namespace tb {

namespace {

void Run(const AdsManager::Callback& fn) {
  if (fn) fn();
}

}  // namespace

void AdsManager::ShowInterstitial(const std::string& placement, Callback onFinish) {
  Trace::Event("ads", {{"kind", "interstitial"}, {"placement", placement}});
  Run(onFinish);
}

void AdsManager::ShowSmoothInter(const std::string& placement, Callback onFinish) {
  Trace::Event("ads", {{"kind", "smooth_interstitial"}, {"placement", placement}});
  Run(onFinish);
}

void AdsManager::ShowRewardedAd(const std::string& nameEvent, Callback OnFinish, Callback OnFail) {
  Trace::Event("ads", {{"kind", "rewarded"}, {"placement", nameEvent}});
  Run(rewardedSucceeds ? OnFinish : OnFail);
}

}  // namespace tb
