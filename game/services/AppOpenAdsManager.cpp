/*
 * Keeps one app-open advertisement loaded ahead of need, shows it on request when the limits
 * allow, and runs the bottom banner and the interstitial offered on return. Setup comes first: it
 * supplies a network if none was given and ties its callbacks to the handlers here. Those handlers
 * drive the cycle: a load sets ad_, a closed or failed display clears it and loads again, and a
 * failed load is retried after a pause. isShowingAd_ links this cycle to the pause handling, which
 * offers nothing while it is set.
 */
#include "game/services/AppOpenAdsManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Clock.h"
#include "engine/core/Time.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/Timer.h"
#include "game/services/AdsManager.h"
#include "game/services/BuiltInAdNetwork.h"
#include "game/services/MediationManager.h"

namespace tb {

namespace {
// Gives 0 when there is no data manager or no saved data, which ShowAOA treats like level 0 and
// shows nothing.
int RecordLevel() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? DataManager::instance->dataSaved->level : 0;
}
bool RewardedOnScreen() { return MediationManager::Exists() && MediationManager::instance->showingVideoAds; }
}  // namespace

// A second instance destroys itself before the base Awake, so the first one stays registered.
void AppOpenAdsManager::Awake() {
  if (Exists() && instance != this) {
    duplicate_ = true;
    Destroy(this);
    return;
  }
  SingletonBehaviour::Awake();
  const ServicesSettings& s = ServicesRun::Get().settings;
  AD_UNIT_ID = s.appOpenUnit;
  BANNER_AD_UNIT_ID = s.appOpenBannerUnit;
}

void AppOpenAdsManager::Setup() {
  if (initialized_) return;
  initialized_ = true;
  if (!network) network = std::make_shared<BuiltInAdNetwork>("app-open network", ServicesRun::Get().settings);
  AdNetworkListener l;
  l.loaded = [this](AdFormat f) { OnLoaded(f); };
  l.loadFailed = [this](AdFormat f, const std::string& e) { OnLoadFailed(f, e); };
  l.displayFailed = [this](AdFormat f, const std::string& e) { OnDisplayFailed(f, e); };
  l.displayed = [this](AdFormat f) { OnDisplayed(f); };
  l.hidden = [this](AdFormat f) { OnHidden(f); };
  l.revenuePaid = [](AdFormat, const AdRevenueReport& r) {
    spdlog::info("AppOpenAdsManager: paid {} USD by {}", r.revenue, r.networkName);
  };
  l.clicked = [](AdFormat) { spdlog::info("AppOpenAdsManager: clicked"); };
  network->SetListener(std::move(l));
  // The network answers later, so the callback checks through a Ref that this component still
  // exists.
  Ref<AppOpenAdsManager> self(this);
  network->Initialize([self] {
    if (!self) return;
    self->LoadAd();
    self->LoadBannerAd();
  });
}

namespace {
// Marketing runs show no advertisement at all, not even the ones the networks load by themselves.
bool MarketingRun() { return AdsManager::Ins() && AdsManager::Ins()->isMkt; }
}  // namespace

// At most one advertisement is held or being loaded, so repeated calls are harmless. Handlers that
// want a new one must clear ad_ first.
void AppOpenAdsManager::LoadAd() {
  if (!network || ad_ || _isLoading || MarketingRun()) return;
  _isLoading = true;
  network->Load(AdFormat::AppOpen, AD_UNIT_ID);
}

void AppOpenAdsManager::OnLoaded(AdFormat f) {
  if (f != AdFormat::AppOpen) return;
  _isLoading = false;
  ad_ = true;
  _timeLoad = 0;
}

void AppOpenAdsManager::OnLoadFailed(AdFormat f, const std::string& error) {
  if (f == AdFormat::Banner) {
    spdlog::warn("AppOpenAdsManager: the banner failed to load: {}", error);
    return;
  }
  if (f != AdFormat::AppOpen) return;
  _isLoading = false;
  spdlog::error("AppOpenAdsManager: the app-open advertisement failed to load: {}", error);
  // Counts failures in a row, and OnLoaded sets it back to 0. The retry goes through LoadAd, so
  // its conditions are checked again then.
  _timeLoad += 1;
  Timer::Schedule(this, BackOffSeconds(_timeLoad), [this] { LoadAd(); });
}

void AppOpenAdsManager::ShowAOA() {
  const AdsManager* a = AdsManager::Ins();
  if (AdsManager::isNoAds || (a && a->isMkt) || RecordLevel() == 0) {
    spdlog::info("Không có AOA");
    return;
  }
  if (i_ShowAOA) StopRoutine(i_ShowAOA);
  i_ShowAOA = StartRoutine(this, IShowAOA());
}

// Waits for a loaded advertisement or the time limit, whichever comes first. With a limit of 5 and
// a load finished after 2 seconds it shows at 2; with no load by 5, ShowAdIfAvailable declines,
// and an advertisement arriving later is kept for another call.
Routine AppOpenAdsManager::IShowAOA() {
  LoadAd();
  dropAOA_ = false;
  waitOver_ = false;
  const float wait = AdsManager::Ins() ? AdsManager::Ins()->AOAWaitTime : 5.0f;
  const double until = Time::unscaledTime() + wait;
  WaitUntil loaded{[this, until] { return Time::unscaledTime() >= until || ad_; }};
  co_await loaded;
  // Cleared before showing, so a later ShowAOA or DropShowAOA does not stop a routine that has
  // passed its wait.
  i_ShowAOA = {};
  if (!dropAOA_) ShowAdIfAvailable();
}

void AppOpenAdsManager::ShowAdIfAvailable() {
  if (isDesktopPlayer) return;
  const AdsManager* a = AdsManager::Ins();
  // Both counters must have reached 15: values of 15 and 14 refuse. Without an AdsManager nothing
  // is shown.
  const bool counters = a && a->_timeWatchAds >= 15 && a->_timeWatchAdsInter >= 15;
  if (!ad_ || isShowingAd_ || !counters || RewardedOnScreen()) {
    spdlog::info("AOA_Loi thoi gian capping");
    return;
  }
  AdsManager::UnlockControl();
  // Set before the network confirms, so a second call in between is refused.
  isShowingAd_ = true;
  network->Show(AdFormat::AppOpen, "app_open");
}

void AppOpenAdsManager::OnDisplayed(AdFormat f) {
  if (f != AdFormat::AppOpen) return;
  isShowingAd_ = true;
  AdsManager::UnlockControl();
}

// The flag outlasts the closing by 3 real seconds, so a resume reported just after it does not
// bring up the switch interstitial.
Routine AppOpenAdsManager::ClearShowingLater() {
  co_await WaitRealtime{3};
  isShowingAd_ = false;
}

void AppOpenAdsManager::OnHidden(AdFormat f) {
  if (f != AdFormat::AppOpen) return;
  ad_ = false;
  LoadAd();
  StartRoutine(this, ClearShowingLater());
  AdsManager::UnlockControl();
}

void AppOpenAdsManager::OnDisplayFailed(AdFormat f, const std::string& error) {
  if (f != AdFormat::AppOpen) return;
  spdlog::error("AppOpenAdsManager: the app-open advertisement failed to open: {}", error);
  ad_ = false;
  LoadAd();
  isShowingAd_ = false;
  // Time away is measured afresh from the failed display.
  switchAppsTime_ = Clock::NowSeconds();
  AdsManager::UnlockControl();
}

void AppOpenAdsManager::DropShowAOA() {
  if (i_ShowAOA) StopRoutine(i_ShowAOA);
  i_ShowAOA = {};
  dropAOA_ = true;
}

// Pausing stores the time and resuming measures the absence. With a threshold of 10 seconds,
// leaving at 100 and returning at 108 offers nothing, while returning at 110 does, from level 2
// on.
void AppOpenAdsManager::OnApplicationPause(bool paused) {
  if (paused) {
    switchAppsTime_ = Clock::NowSeconds();
    return;
  }
  const AdsManager* a = AdsManager::Ins();
  MediationManager* med = MediationManager::Exists() ? MediationManager::instance : nullptr;
  const bool rewarded = med && med->showingVideoAds;
  if (!rewarded && a && a->AOA_SwitchApps && !isShowingAd_) {
    if (Clock::NowSeconds() - switchAppsTime_ >= static_cast<double>(a->AOA_SwitchApps_Seconds) && RecordLevel() >= 2)
      AdsManager::ShowInterstitial("switch", nullptr);
  }
  if (med && med->showingVideoAds) med->showingVideoAds = false;
}

void AppOpenAdsManager::LoadBannerAd() {
  if (AdsManager::isNoAds || !network || MarketingRun()) return;
  // An earlier banner is taken down first; hiding clears bannerView_, so it is set again
  // afterwards.
  if (bannerView_) HideBannerAd();
  bannerView_ = true;
  network->Load(AdFormat::Banner, BANNER_AD_UNIT_ID);  // a collapsible banner at the bottom
  ShowBannerAd();
}

void AppOpenAdsManager::ShowBannerAd() {
  if (!bannerView_ || !network) return;
  if (AdsManager* a = AdsManager::Ins()) a->isShowMREC = false;
  network->Show(AdFormat::Banner, "banner");
}

// Clearing bannerView_ makes ShowBannerAd do nothing until LoadBannerAd runs again.
void AppOpenAdsManager::HideBannerAd() {
  if (network) network->Hide(AdFormat::Banner);
  bannerView_ = false;
}

}  // namespace tb
