#include "game/services/AdsManager.h"

#include "engine/core/Trace.h"

namespace tb {

namespace {
void Traced(const char* kind, const std::string& placement) {
  Trace::Event("ads", {{"kind", kind}, {"placement", placement}});
}
}  // namespace

void AdsManager::ShowInterstitial(const std::string& placement, Callback onFinish) {
  Traced("interstitial", placement);
  if (onFinish) onFinish();
}

void AdsManager::ShowSmoothInter(const std::string& placement, Callback onFinish) {
  Traced("smooth_interstitial", placement);
  if (onFinish) onFinish();
}

void AdsManager::ShowRewardedAd(const std::string& nameEvent, Callback onFinish, Callback /*onFail*/) {
  Traced("rewarded", nameEvent);
  if (onFinish) onFinish();
}

void AdsManager::HideSmoothInter() {
  if (Exists() && instance->panelSmoothInter) instance->panelSmoothInter->SetActive(false);
}

void AdsManager::ShowBanner() { Traced("banner_show", ""); }
void AdsManager::HideBanner() { Traced("banner_hide", ""); }
void AdsManager::ShowMREC() { Traced("mrec_show", ""); }
void AdsManager::HideMREC() { Traced("mrec_hide", ""); }

}  // namespace tb
