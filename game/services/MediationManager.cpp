/*
 * Loads, shows and reports interstitial, rewarded and rectangle advertisements through one network
 * object. Setup connects the network's events to the handlers at the end, then starts it and
 * requests the first loads. Showing an interstitial or a rewarded video stores the caller's
 * callbacks, blocks the controls and hands over to the network; later events unlock the controls,
 * run a callback and ask for the next load. The callback fields hold one pending show per format,
 * and time counters in AdsManager help decide whether an interstitial may appear.
 */
#include "game/services/MediationManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/net/Connectivity.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/Timer.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/BuiltInAdNetwork.h"
#include "game/services/ConsentService.h"

namespace tb {

// Doubles the wait with each failure: 1 gives 2 seconds, 2 gives 4, 3 gives 8, and 4 or more stay
// at 16. The clamp also keeps the shift amount valid for a negative or large count.
float BackOffSeconds(int failures) { return static_cast<float>(1 << std::clamp(failures, 0, 4)); }

namespace {

bool HasNetwork() { return !ServicesRun::Get().offline && IsNetworkAvailable(); }
bool Marketing() { return AdsManager::Ins() && AdsManager::Ins()->isMkt; }

const char* FormatReportName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "video_reward";
    case AdFormat::Banner:
      return "Banner";
    case AdFormat::Mrec:
      return "Mrec";
    case AdFormat::AppOpen:
      return "AppOpen";
  }
  return "unknown";
}

}  // namespace

void MediationManager::Awake() {
  // Leaves before the base Awake, so a second copy reads no unit ids and goes through none of the
  // singleton setup.
  if (Exists() && instance != this) {
    duplicate_ = true;
    Destroy(this);
    return;
  }
  SingletonBehaviour::Awake();
  const ServicesSettings& s = ServicesRun::Get().settings;
  isIOS = s.isIOS;
  interUnit_ = isIOS ? s.interstitialUnitIos : s.interstitialUnit;
  rewardUnit_ = isIOS ? s.rewardedUnitIos : s.rewardedUnit;
  bannerUnit_ = isIOS ? s.bannerUnitIos : s.bannerUnit;
  mrecUnit_ = s.mrecUnit;
}

void MediationManager::Setup() {
  if (initialized_) return;
  initialized_ = true;
  if (!network) network = std::make_shared<BuiltInAdNetwork>("mediation", ServicesRun::Get().settings);
  const ServicesSettings& s = ServicesRun::Get().settings;
  const SettingsStore& store = SettingsStore::Current();
  // A key in the settings store wins over the configured one. It is logged only through
  // MaskSecret.
  const std::string key = store.HasKey(kMediationSdkKeyKey) ? store.GetString(kMediationSdkKeyKey) : s.mediationSdkKey;
  spdlog::info("MediationManager: user {}, SDK key {}", AttributionEventRegister::DeviceId(), MaskSecret(key));
  AdNetworkListener l;
  l.loaded = [this](AdFormat f) { OnLoaded(f); };
  l.loadFailed = [this](AdFormat f, const std::string& e) { OnLoadFailed(f, e); };
  l.displayFailed = [this](AdFormat f, const std::string& e) { OnDisplayFailed(f, e); };
  l.displayed = [this](AdFormat f) { OnDisplayed(f); };
  l.clicked = [this](AdFormat f) { OnClicked(f); };
  l.hidden = [this](AdFormat f) { OnHidden(f); };
  l.rewardReceived = [this](AdFormat f) { OnReward(f); };
  l.revenuePaid = [this](AdFormat f, const AdRevenueReport& r) { OnRevenue(f, r); };
  // Must come before Initialize, or events of the first loads could find no listener.
  network->SetListener(std::move(l));
  Ref<MediationManager> self(this);
  network->Initialize([self] {
    if (!self) return;
    spdlog::info("MediationManager: the mediation network is ready");
    self->LoadInterstitial();
    self->LoadRewardedAd();
    // The banner of this network is created but never shown; the rectangle loads now.
    if (!(AdsManager::Ins() && AdsManager::Ins()->isMkt)) self->network->Load(AdFormat::Mrec, self->mrecUnit_);
    AdsManager::StartShowAds();
  });
}

// Interstitials

void MediationManager::LoadInterstitial() {
  // Each test drops the request without scheduling another try; Show asks again when it finds
  // nothing loaded. _isLoadingInter stays true until OnLoaded or OnLoadFailed, which keeps two
  // requests from overlapping.
  if (!network || AdsManager::isNoAds || Marketing() || !HasNetwork() || _isLoadingInter || IsLoadInterstitial())
    return;
  _isLoadingInter = true;
  network->Load(AdFormat::Interstitial, interUnit_);
}

bool MediationManager::IsLoadInterstitial() const { return network && network->IsReady(AdFormat::Interstitial); }

// Both counters must have reached their limits and the stored time must have passed. With
// timeWatchAdsInter at 30, a counter of 29 refuses and 30 allows, if the rest agrees. Without a
// DataManager the stored time is 0 and does not block; without an AdsManager the answer is no.
bool MediationManager::CappingAllows() const {
  const AdsManager* a = AdsManager::Ins();
  if (!a || AdsManager::isNoAds) return false;
  const double now = Clock::NowSeconds();
  const double next = DataManager::Exists() ? DataManager::instance->nextAllowCappingTimestamp : 0;
  return a->_timeWatchAds >= a->timeWatchAds && a->_timeWatchAdsInter >= a->timeWatchAdsInter && next < now;
}

// Variant 0 shows directly, 1 goes through AdsManager::SmoothInter first, and 2 drops onFinish
// when the show is refused or nothing is loaded, where 0 and 1 run it at once so the game goes on.
// Past those checks the variants agree: onFinish runs after the advertisement is hidden or fails
// to display.
void MediationManager::Show(const std::string& placement, Callback onFinish, int variant) {
  const AdsManager* a = AdsManager::Ins();
  if (a)
    spdlog::info("call inter: {} >= {}: {}, {} >= {}: {}", a->_timeWatchAds, a->timeWatchAds,
                 a->_timeWatchAds >= a->timeWatchAds, a->_timeWatchAdsInter, a->timeWatchAdsInter,
                 a->_timeWatchAdsInter >= a->timeWatchAdsInter);
  if (!CappingAllows()) {
    spdlog::info("Khong show");
    if (variant != 2 && onFinish) onFinish();
    return;
  }
  if (!IsLoadInterstitial()) {
    spdlog::warn("Lỗi chưa load đc Inter");
    LoadInterstitial();
    if (variant != 2 && onFinish) onFinish();
    return;
  }
  // Stored only after both checks, so a refused call cannot overwrite the callback of a show in
  // progress.
  OnInter_Finish = std::move(onFinish);
  _interPlacement = placement;
  if (variant == 1) {
    Ref<MediationManager> self(this);
    AdsManager::SmoothInter([self] {
      if (self) self->MiniSmooth();
    });
    return;
  }
  MiniSmooth();
}

void MediationManager::MiniSmooth() {
  AdsManager::BlockControl();
  AnalyticsManager::ads_inter_click(_interPlacement);
  AttributionEventRegister::af_inters_ad_eligible();
  // The count restarts at the attempt and again in OnHidden, so after a completed show the gap is
  // measured from its close.
  if (AdsManager* a = AdsManager::Ins()) a->_timeWatchAdsInter = 0;
  if (!network->IsReady(AdFormat::Interstitial)) {
    // Lost while the overlay faded in: end the flow as a display failure would.
    OnDisplayFailed(AdFormat::Interstitial, "the interstitial expired");
    return;
  }
  network->Show(AdFormat::Interstitial, _interPlacement);
}

void MediationManager::ShowInterstitial(const std::string& placement, Callback onFinish) {
  Show(placement, std::move(onFinish), 0);
}
void MediationManager::ShowSmoothInter(const std::string& placement, Callback onFinish) {
  Show(placement, std::move(onFinish), 1);
}
void MediationManager::ShowInterstitialSucceed(const std::string& placement, Callback onFinish) {
  Show(placement, std::move(onFinish), 2);
}

// Rewarded

void MediationManager::LoadRewardedAd() {
  // Unlike LoadInterstitial, this does not test isNoAds, so rewarded videos still load when
  // interstitials are switched off.
  if (!network || Marketing() || !HasNetwork() || isRewardedVideoAvailable()) return;
  isVideoLoaded = false;
  network->Load(AdFormat::Rewarded, rewardUnit_);
}

bool MediationManager::isRewardedVideoAvailable() const { return network && network->IsReady(AdFormat::Rewarded); }

// Returns true once the network has been asked to show, which says nothing yet about the outcome.
// On false, onFail has already run inside this call and onFinish has been dropped.
bool MediationManager::ShowRewardedAd(const std::string& placement, Callback onFinish, Callback onFail) {
  spdlog::info("Call reward");
  _rewardPlacement = placement;
  OnRewardAds_Finish = std::move(onFinish);
  OnRewardAds_Fail = std::move(onFail);
  recieveReward = false;
  if (!isRewardedVideoAvailable()) {
    AdsManager::UnlockControl();
    spdlog::warn("Lỗi chưa load đc Video Ads");
    LoadRewardedAd();
    // Moved out and cleared before the call, because the callback may start a new show and store
    // its own callbacks in these fields. OnDisplayFailed and OnHidden follow the same pattern.
    Callback fail = std::move(OnRewardAds_Fail);
    OnRewardAds_Fail = nullptr;
    OnRewardAds_Finish = nullptr;
    if (fail) fail();
    return false;
  }
  AdsManager::BlockControl();
  AnalyticsManager::ads_reward_click(placement);
  AttributionEventRegister::af_rewarded_ad_eligible();
  showingVideoAds = true;
  network->Show(AdFormat::Rewarded, placement);
  return true;
}

// Medium rectangle

void MediationManager::ShowMrec(const std::string& placement) {
  if (!network) return;
  network->Show(AdFormat::Mrec, placement);
  AnalyticsManager::ads_mrec_click();
  AttributionEventRegister::af_mrec_ad_eligible();
}

void MediationManager::HideMrec() {
  if (network) network->Hide(AdFormat::Mrec);
}

// True when the privacy options have to be offered, not when the player agreed: with the built-in
// service a stored refusal gives true as well.
bool MediationManager::IsConsent() const {
  ConsentService* c = ConsentService::Current();
  return c && c->PrivacyOptionsRequired();
}

void MediationManager::LoadAndShowCmpFlow() {
  if (ConsentService* c = ConsentService::Current()) c->ShowPrivacyOptionsForm([](const std::string&) {});
}

// Callbacks (main thread)

void MediationManager::OnLoaded(AdFormat f) {
  if (f == AdFormat::Interstitial) {
    // Ends the back-off, so a later failure starts again at 2 seconds.
    interstitialRetryAttempt_ = 0;
    _isLoadingInter = false;
    AnalyticsManager::ads_inter_load(_interPlacement);
    AttributionEventRegister::af_inters_api_called();
  } else if (f == AdFormat::Rewarded) {
    isVideoLoaded = true;
    rewardedRetryAttempt_ = 0;
    AttributionEventRegister::af_rewarded_api_called();
  } else if (f == AdFormat::Mrec) {
    AnalyticsManager::ads_mrec_load();
    AttributionEventRegister::af_mrec_api_called();
  }
}

void MediationManager::OnLoadFailed(AdFormat f, const std::string& error) {
  if (f == AdFormat::Interstitial) {
    // Without this the scheduled retry would return at once in LoadInterstitial.
    _isLoadingInter = false;
    // Raised before the wait is worked out, so the first retry comes after 2 seconds and the fifth
    // after 16, like the fourth.
    interstitialRetryAttempt_ += 1;
    Timer::Schedule(this, BackOffSeconds(interstitialRetryAttempt_), [this] { LoadInterstitial(); });
    AdsManager::UnlockControl();
    AnalyticsManager::ads_inter_fail(_interPlacement, "Load Fail: " + error);
  } else if (f == AdFormat::Rewarded) {
    isVideoLoaded = false;
    rewardedRetryAttempt_ += 1;
    Timer::Schedule(this, BackOffSeconds(rewardedRetryAttempt_), [this] { LoadRewardedAd(); });
    AdsManager::UnlockControl();
    AnalyticsManager::ads_reward_fail(_rewardPlacement, "Load Fail: " + error);
  } else if (f == AdFormat::Mrec) {
    AnalyticsManager::ads_mrec_fail("Load Fail: " + error);
  }
}

void MediationManager::OnDisplayFailed(AdFormat f, const std::string& error) {
  if (f == AdFormat::Interstitial) {
    spdlog::warn("Lỗi Inter: {}", error);
    LoadInterstitial();
    Callback finish = std::move(OnInter_Finish);
    OnInter_Finish = nullptr;
    // The game must go on without the advertisement, so onFinish runs here as it does after a
    // normal close.
    if (finish) finish();
    AdsManager::UnlockControl();
    AnalyticsManager::ads_inter_fail(_interPlacement, "Display Fail: " + error);
  } else if (f == AdFormat::Rewarded) {
    spdlog::warn("Lỗi VideoAds: {}", error);
    LoadRewardedAd();
    Callback fail = std::move(OnRewardAds_Fail);
    OnRewardAds_Fail = nullptr;
    // Dropping the success callback makes sure that a failed video grants nothing.
    OnRewardAds_Finish = nullptr;
    if (fail) fail();
    showingVideoAds = false;
    AdsManager::UnlockControl();
    AnalyticsManager::ads_reward_fail(_rewardPlacement, "Display Fail: " + error);
  }
}

void MediationManager::OnClicked(AdFormat f) {
  if (f == AdFormat::Interstitial) interstitialRetryAttempt_ = 0;
}

void MediationManager::OnDisplayed(AdFormat f) {
  if (f == AdFormat::Interstitial) {
    interstitialRetryAttempt_ = 0;
    AdsManager::UnlockControl();
    AnalyticsManager::ads_inter_show(_interPlacement);
    AttributionEventRegister::af_inters_displayed();
  } else if (f == AdFormat::Rewarded) {
    recieveReward = false;
    AdsManager::UnlockControl();
    AnalyticsManager::ads_reward_show(_rewardPlacement);
    AttributionEventRegister::af_rewarded_displayed();
  } else if (f == AdFormat::Mrec) {
    AnalyticsManager::ads_mrec_show();
    AttributionEventRegister::af_mrec_displayed();
  }
}

void MediationManager::OnReward(AdFormat f) {
  if (f != AdFormat::Rewarded) return;
  // Only notes the reward; OnHidden runs onFinish once the video is closed, so this event must
  // come before the hidden one.
  recieveReward = true;
  AdsManager::UnlockControl();
  AnalyticsManager::ads_reward_complete(_rewardPlacement);
  AttributionEventRegister::af_rewarded_ad_completed();
}

void MediationManager::OnHidden(AdFormat f) {
  if (f == AdFormat::Interstitial) {
    AdsManager::UnlockControl();
    if (AdsManager* a = AdsManager::Ins()) a->_timeWatchAdsInter = 0;
    LoadInterstitial();
    Callback finish = std::move(OnInter_Finish);
    OnInter_Finish = nullptr;
    if (finish) finish();
  } else if (f == AdFormat::Rewarded) {
    AdsManager::UnlockControl();
    LoadRewardedAd();
    // This counter also gates interstitials in CappingAllows, so none follows a rewarded video
    // until timeWatchAds has built up again.
    if (AdsManager* a = AdsManager::Ins()) a->_timeWatchAds = 0;
    showingVideoAds = false;
    Callback finish = std::move(OnRewardAds_Finish);
    Callback fail = std::move(OnRewardAds_Fail);
    OnRewardAds_Finish = nullptr;
    OnRewardAds_Fail = nullptr;
    // Closed after the reward event, onFinish runs; closed early, onFail does. The flag is cleared
    // first so that it cannot carry over into a show the callback starts.
    if (recieveReward) {
      recieveReward = false;
      if (finish) finish();
    } else if (fail) {
      fail();
    }
  }
}

void MediationManager::OnRevenue(AdFormat f, const AdRevenueReport& r) {
  ImpressionData d;
  d.CountryCode = network ? network->CountryCode() : "";
  d.NetworkName = r.networkName;
  d.AdUnitIdentifier = r.adUnitIdentifier;
  d.Placement = r.placement;
  d.Revenue = r.revenue;
  d.AdFormat = FormatReportName(f);
  AnalyticsManager::ADS_RevenuePain(d);
}

}  // namespace tb
