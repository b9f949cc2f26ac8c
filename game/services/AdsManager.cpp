/*
 * Decides for the screens whether an advertisement request goes on to the mediation and app-open
 * managers or ends at once. StartUp runs first: it updates the launch counters, waits for the
 * other managers, sets up mediation and gives the remote configuration a short time to arrive.
 * Once mediation is ready, StartShowAds brings up the app-open service and the banner. Callbacks
 * handed to mediation also lift the control blocker, and a timer lifts it if none comes. ButtonAds
 * works apart from this and swaps a button's face with the network state.
 */
#include "game/services/AdsManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/net/Connectivity.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameHelper.h"
#include "game/services/AdScreenHost.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/AppOpenAdsManager.h"
#include "game/services/MediationManager.h"

namespace tb {

namespace {

void Traced(const char* kind, const std::string& placement) {
  Trace::Event("ads", {{"kind", kind}, {"placement", placement}});
}

MediationManager* Mediation() { return MediationManager::Exists() ? MediationManager::instance : nullptr; }
AppOpenAdsManager* AppOpen() { return AppOpenAdsManager::Exists() ? AppOpenAdsManager::instance : nullptr; }

}  // namespace

void AdsManager::Awake() {
  if (Exists() && instance != this) {
    duplicate_ = true;
    Destroy(this);
    return;
  }
  SingletonBehaviour::Awake();
  if (ServicesRun::Get().marketing) isMkt = true;
}

void AdsManager::Start() {
  // A duplicate must not run StartUp, or the session and the day would be counted twice.
  if (duplicate_) return;
  StartRoutine(this, StartUp());
}

void AdsManager::Update() {
  if (!_isAdsSetupDone) return;
  _timeWatchAds += Time::deltaTime();
  _timeWatchAdsInter += Time::deltaTime();
}

Routine AdsManager::StartUp() {
  _isAdsSetupDone = false;
  canShowAds = true;
  _timeWatchAds = timeWatchAds;
  _timeWatchAdsInter = timeWatchAdsInter;

  // The record is loaded when the data manager starts, which is before this in every scene.
  WaitUntil record{[] { return DataManager::Exists(); }};
  co_await record;
  // Counted before OnSetUserProperty, so the reported session number includes this launch.
  if (DataManager::instance->dataSaved) DataManager::instance->dataSaved->sessionsPlayed += 1;
  AnalyticsManager::OnSetUserProperty();

  SettingsStore& store = SettingsStore::Current();
  isNoAds = store.GetInt("NoAds", 0) == 1;
  const int64_t now = GameHelper::CurrentTimeInSecond();
  const int today = GameHelper::GetDayNow();
  timeInstall = store.GetInt("timeInstall", now);
  daysPlayed = static_cast<int>(store.GetInt("daysPlayed", 0));
  dayLastOpen = static_cast<int>(store.GetInt("dayLastOpen", today));
  // Counts days with a launch after the first one, not calendar days. With 100 stored and today
  // 105 it adds 1, not 5; a second launch on the same day adds nothing, and neither does a first
  // launch, whose stored day defaults to today.
  if (today - dayLastOpen >= 1) daysPlayed += 1;
  timeLastOpen = now;
  dayLastOpen = today;
  store.SetInt("NoAds", isNoAds ? 1 : 0);
  store.SetInt("timeInstall", timeInstall);
  store.SetInt("timeLastOpen", timeLastOpen);
  store.SetInt("dayLastOpen", dayLastOpen);
  store.SetInt("daysPlayed", daysPlayed);
  store.Save();

  AOA_FirstOpen = false;
  AOA_SessionStart = true;
  // Starts from the value that AnalyticsManager::RefrectProperties stored on an earlier run,
  // because this run's fetch may fail or come late.
  Require_Internet = store.GetInt("RequireInternet", 1) == 1;

  WaitUntil wrappers{
      [] { return AppOpenAdsManager::Exists() && MediationManager::Exists() && AnalyticsManager::Exists(); }};
  co_await wrappers;
  MediationManager::instance->Setup();
  // The launch waits at most two seconds for the remote values. A failed fetch also sets
  // is_remote_config_done and ends the wait early; either way the values already in the fields
  // stay in force.
  const double limit = Time::time() + 2.0;
  WaitUntil config{[limit] {
    return Time::time() >= limit || (AnalyticsManager::Exists() && AnalyticsManager::instance->is_remote_config_done);
  }};
  co_await config;
  spdlog::info("AdsManager: app-open inputs: FirstGame {}, AOA_FirstOpen {}, AOA_SessionStart {}, level {}",
               store.HasKey("FirstGame") ? "present" : "absent", AOA_FirstOpen, AOA_SessionStart,
               DataManager::Exists() && DataManager::instance->dataSaved ? DataManager::instance->dataSaved->level : 0);
  _isAdsSetupDone = true;
  Trace::Event("ads_ready");
}

void AdsManager::StartShowAds() {
  AdsManager* m = Ins();
  if (!m) return;
  if (AppOpenAdsManager* a = AppOpen()) a->Setup();
  if (!m->isMkt && !isNoAds) ShowBanner();
  SettingsStore& store = SettingsStore::Current();
  // Only the presence of "FirstGame" counts, not its value. The first run follows AOA_FirstOpen
  // and later runs AOA_SessionStart, so the key must be written after this test.
  const bool flag = store.HasKey("FirstGame") ? m->AOA_SessionStart : m->AOA_FirstOpen;
  if (flag) {
    spdlog::info("Bắt đầu Load AOA");
    if (AppOpenAdsManager* a = AppOpen()) a->ShowAOA();
  }
  store.SetInt("FirstGame", 1);
  store.Save();
}

// Variants 0, 1 and 2 are the plain, the smooth and the shown-only interstitial. When
// advertisements are off, the first two run onFinish at once so the game's flow goes on; variant 2
// drops it, since nothing was shown.
void AdsManager::Gate(const std::string& placement, Callback onFinish, int variant) {
  AdsManager* m = Ins();
  MediationManager* med = Mediation();
  if (!m || !med || isNoAds || !m->canShowAds || m->isMkt) {
    if (variant != 2 && onFinish) onFinish();
    UnlockControl();
    return;
  }
  // The blocker comes down after onFinish, so the player cannot touch the screen while the
  // callback is still changing it.
  Callback finish = [onFinish] {
    if (onFinish) onFinish();
    UnlockControl();
  };
  if (variant == 0) med->ShowInterstitial(placement, finish);
  if (variant == 1) med->ShowSmoothInter(placement, finish);
  if (variant == 2) med->ShowInterstitialSucceed(placement, finish);
}

void AdsManager::ShowInterstitial(const std::string& placement, Callback onFinish) {
  Traced("interstitial", placement);
  Gate(placement, std::move(onFinish), 0);
}

void AdsManager::ShowSmoothInter(const std::string& placement, Callback onFinish) {
  Traced("smooth_interstitial", placement);
  Gate(placement, std::move(onFinish), 1);
}

void AdsManager::ShowInterstitialSucceed(const std::string& placement, Callback onFinish) {
  Traced("interstitial_succeed", placement);
  Gate(placement, std::move(onFinish), 2);
}

// Bought-off advertisements (isNoAds) do not stop rewarded ones, as the player asks for these.
void AdsManager::ShowRewardedAd(const std::string& nameEvent, Callback onFinish, Callback onFail) {
  Traced("rewarded", nameEvent);
  AdsManager* m = Ins();
  MediationManager* med = Mediation();
  // Holds interstitials back after a reward by moving the next allowed time to now plus
  // Capping_After_Reward: at second 1000 with 30 it becomes 1030. It runs after onFinish, so the
  // pause starts once the reward is handled.
  auto silence = [] {
    AdsManager* a = Ins();
    if (!a || !DataManager::Exists()) return;
    DataManager& d = *DataManager::instance;
    d.nextAllowCappingTimestamp =
        static_cast<double>(GameHelper::CurrentTimeInSecond()) + static_cast<double>(a->Capping_After_Reward);
    if (d.dataSaved) d.dataSaved->nextAllowCappingTime = DataManager::ToStoredTime(d.nextAllowCappingTimestamp);
    spdlog::info("Next Time Allow: {}", d.dataSaved ? d.dataSaved->nextAllowCappingTime : 0);
  };
  // A run without the advertising services (or in marketing mode) counts every request as watched.
  if (!m || !med || m->isMkt) {
    if (onFinish) onFinish();
    silence();
    return;
  }
  med->ShowRewardedAd(
      nameEvent,
      [onFinish, silence] {
        if (onFinish) {
          onFinish();
          silence();
        }
        UnlockControl();
      },
      [onFail] {
        if (onFail) onFail();
        UnlockControl();
      });
}

void AdsManager::ShowBanner() {
  Traced("banner_show", "");
  // Recorded before the checks, so it tells what the screen wanted even when no banner may show.
  bannerAsked = true;
  AdsManager* m = Ins();
  // isShowMREC also works as the banner's load switch. It starts true, so the first call loads the
  // banner and clears it; further calls load nothing until ShowMREC sets it again.
  if (!m || m->isMkt || isNoAds || !m->isShowMREC) return;
  m->isShowMREC = false;
  if (AppOpenAdsManager* a = AppOpen()) a->LoadBannerAd();
}

float AdsManager::BannerRoom() {
  const AdsManager* m = Ins();
  const AdScreenHost* host = AdScreenHost::Current();
  // bannerAsked plays no part here, so HideBanner does not change the room and layouts stay still.
  if (!m || m->isMkt || isNoAds || !host) return 0;
  return host->BannerHeight();
}

void AdsManager::HideBanner() {
  Traced("banner_hide", "");
  bannerAsked = false;
  AdsManager* m = Ins();
  if (!m || m->isMkt || isNoAds) return;
  if (AppOpenAdsManager* a = AppOpen()) a->HideBannerAd();
}

void AdsManager::ShowMREC() {
  Traced("mrec_show", "");
  AdsManager* m = Ins();
  if (!m || m->isMkt || isNoAds) return;
  m->isShowMREC = true;
  if (MediationManager* med = Mediation()) med->ShowMrec("");
}

void AdsManager::HideMREC() {
  Traced("mrec_hide", "");
  AdsManager* m = Ins();
  if (!m || m->isMkt || isNoAds) return;
  m->isShowMREC = false;
  if (MediationManager* med = Mediation()) med->HideMrec();
}

void AdsManager::ShowAOA() {
  AdsManager* m = Ins();
  if (!m || m->isMkt) return;
  if (AppOpenAdsManager* a = AppOpen()) a->ShowAOA();
  // Gives the app-open advertisement three seconds; then UnblockAfter frees the controls and drops
  // the request, so it cannot appear in the middle of play.
  BlockControlAOA(3);
}

void AdsManager::SetBlocker(bool on) {
  // Kept apart from the panel, so controlBlocked answers correctly even without one.
  blocked_ = on;
  if (panelBlockControl) panelBlockControl->SetActive(on);
  Trace::Event("ads_block", {{"on", on}});
}

Routine AdsManager::UnblockAfter(float seconds, bool dropAOA) {
  // Real time, so a paused or slowed game cannot keep the controls blocked.
  co_await WaitRealtime{seconds};
  // Cleared first, because UnlockControl stops the routine held in unblock_, which here is this
  // very one.
  unblock_ = {};
  UnlockControl();
  if (dropAOA) DropAOA();
}

void AdsManager::BlockControl() {
  AdsManager* m = Ins();
  if (!m) return;
  // Each new block restarts the time. Without this, blocks at 0 s and 1.5 s would both be lifted
  // by the first timer at 2 s instead of at 3.5 s.
  if (m->unblock_) StopRoutine(m->unblock_);
  m->SetBlocker(true);
  m->unblock_ = StartRoutine(m, m->UnblockAfter(2, false));
}

void AdsManager::BlockControlAOA(float time) {
  AdsManager* m = Ins();
  if (!m) return;
  if (m->unblock_) StopRoutine(m->unblock_);
  m->SetBlocker(true);
  m->unblock_ = StartRoutine(m, m->UnblockAfter(time, true));
}

void AdsManager::UnlockControl() {
  AdsManager* m = Ins();
  if (!m) return;
  if (m->unblock_) {
    // Stopping the timer also cancels a pending DropAOA from BlockControlAOA.
    StopRoutine(m->unblock_);
    m->unblock_ = {};
  }
  if (m->blocked_) m->SetBlocker(false);
}

void AdsManager::DropAOA() {
  if (AppOpenAdsManager* a = AppOpen()) a->DropShowAOA();
}

void AdsManager::SmoothInter(Callback onFaded) {
  AdsManager* m = Ins();
  if (!m) return;
  Node* panel = m->panelSmoothInter.get();
  CanvasGroup* group = panel ? panel->GetComponent<CanvasGroup>() : nullptr;
  if (!panel || !group) {
    if (onFaded) onFaded();
    return;
  }
  // The last fade left the group opaque, so it is cleared before the panel shows, or the overlay
  // would flash.
  group->alpha = 0;
  panel->SetActive(true);
  // A routine of the facade, not a tween: a screen change kills tweens and the flow must still end.
  StartRoutine(m, m->FadeIn(Ref<CanvasGroup>(group), std::move(onFaded)));
}

Routine AdsManager::FadeIn(Ref<CanvasGroup> group, Callback onFaded) {
  constexpr float kFade = 1.5f;
  float t = 0;
  while (t < kFade) {
    co_await NextFrame{};
    t += Time::unscaledDeltaTime();
    // Alpha follows elapsed unscaled time: 0.75 s of 1.5 gives 0.5, and min caps the last frame's
    // overshoot. If the group is gone the loop still runs out, so onFaded is called in any case.
    if (group) group->alpha = std::min(1.0f, t / kFade);
  }
  if (onFaded) onFaded();
}

void AdsManager::HideSmoothInter() {
  if (Exists() && instance->panelSmoothInter) instance->panelSmoothInter->SetActive(false);
}

// ButtonAds

void ButtonAds::OnEnable() {
  isShowing_ = true;
  // Sets the face at once, because Watch first looks only after five seconds.
  Face(IsNetworkAvailable());
  StartRoutine(this, Watch());
}

void ButtonAds::OnDisable() { isShowing_ = false; }

void ButtonAds::Face(bool internet) {
  isInternet_ = internet;
  if (normalAds) normalAds->SetActive(internet);
  if (loadingAds) loadingAds->SetActive(!internet);
  if (!internet && loadingAds) {
    loadingAds->SetLocalEulerAngles({0, 0, 0});
    // One full turn each 1.5 s, without end. FastBeyond360 is needed because a target of -360
    // degrees is the same direction as 0 and the shortest way would not move. The link ties the
    // endless tween to the node's life.
    tween::LocalRotate(loadingAds.get(), rot, 1.5f, tween::RotateMode::FastBeyond360)
        .SetEase(tween::Ease::Linear)
        .SetLoops(-1)
        .SetLink(loadingAds.get());
  }
}

Routine ButtonAds::Watch() {
  while (isShowing_) {
    co_await WaitSeconds{5};
    const bool internet = IsNetworkAvailable();
    if (internet != isInternet_) Face(internet);
  }
}

}  // namespace tb
