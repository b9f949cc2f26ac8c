// The advertising facade: the only advertising entry point of the screens.
// It decides whether an interstitial may be shown (together with the
// mediation wrapper's capping rule), runs rewarded advertisements with their
// success and failure actions, switches the banner and the medium rectangle,
// starts the advertising services at launch and keeps the launch bookkeeping
// that feeds the user properties. One instance lives for the whole run; a
// second one removes itself.
//
// The operations are static so that callers need no instance: without one
// an interstitial finishes at once and a rewarded advertisement counts as
// unavailable. Every request is also written to the run's trace as "ads"
// {"kind", "placement"}.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Singleton.h"
#include "engine/routine/Routine.h"

namespace tb {

class CanvasGroup;

class AdsManager : public SingletonBehaviour<AdsManager> {
  TB_COMPONENT(AdsManager)
 public:
  using Callback = std::function<void()>;

  static inline bool isNoAds = false;
  /// What the screens asked for last: true after ShowBanner, false after HideBanner (tools read it to
  /// know whether a screen or popup is seen with the banner).
  static inline bool bannerAsked = true;

  // Launch bookkeeping (stored keys "timeInstall", "timeLastOpen", "daysPlayed", "dayLastOpen").
  int64_t timeInstall = 0, timeLastOpen = 0;
  int daysPlayed = 0, dayLastOpen = 0;

  bool isMkt = false;
  bool canShowAds = false;
  float timeWatchAds = 20;
  float timeWatchAdsInter = 20;
  float AOAWaitTime = 5;
  bool isShowAdsInLv1_2 = true;
  bool isCDPR_CCPA = true;
  /// Full-screen overlay that swallows touches while an advertisement opens.
  Ref<Node> panelBlockControl;

  // Overwritten by the remote configuration.
  bool AOA_FirstOpen = false;
  bool AOA_SessionStart = true;
  bool AOA_SwitchApps = true;
  int64_t AOA_SwitchApps_Seconds = 30;
  bool Require_Internet = true;
  int64_t Time_Capping_Ingame = 30;
  int64_t Capping_After_Reward = 30;

  float _timeWatchAds = 0;
  float _timeWatchAdsInter = 0;
  bool _isAdsSetupDone = false;
  bool isShowMREC = true;

  /// The smooth interstitial's overlay; hidden when its flow ends.
  Ref<Node> panelSmoothInter;

  void Awake() override;
  void Start() override;
  void Update() override;

  static void ShowInterstitial(const std::string& placement, Callback onFinish);
  /// An interstitial behind a 1.5 s fade-in overlay.
  static void ShowSmoothInter(const std::string& placement, Callback onFinish);
  /// The same rule; onFinish runs only if an advertisement was shown.
  static void ShowInterstitialSucceed(const std::string& placement, Callback onFinish);
  /// onFinish when the reward was granted and the advertisement closed, onFail otherwise.
  static void ShowRewardedAd(const std::string& nameEvent, Callback onFinish, Callback onFail);
  static void ShowBanner();
  static void HideBanner();
  static void ShowMREC();
  static void HideMREC();
  static void ShowAOA();
  /// The mediation network is ready (or the consent form was dismissed): app-open SDK, banner, app-open ad.
  static void StartShowAds();
  static void BlockControl();
  static void BlockControlAOA(float time);
  static void UnlockControl();
  static void DropAOA();
  /// Shows and fades in the smooth-interstitial overlay over 1.5 s; `onFaded` runs when it is opaque.
  static void SmoothInter(Callback onFaded = nullptr);
  /// Hides the smooth-interstitial overlay, when there is one.
  static void HideSmoothInter();

  /// Canvas units the screens keep clear along their bottom edge for the banner: its height whenever a
  /// banner can show in this run (advertisements on and not bought off), loaded or not, so nothing moves
  /// when it arrives late; 0 otherwise.
  static float BannerRoom();

  /// The instance, or null.
  static AdsManager* Ins() { return Exists() ? instance : nullptr; }
  /// True while the control blocker is up.
  bool controlBlocked() const { return blocked_; }

 private:
  Routine StartUp();
  Routine UnblockAfter(float seconds, bool dropAOA);
  Routine FadeIn(Ref<CanvasGroup> group, Callback onFaded);
  static void Gate(const std::string& placement, Callback onFinish, int variant);
  void SetBlocker(bool on);

  RoutineId unblock_{};
  bool blocked_ = false;
  bool duplicate_ = false;
};

/// Face of every rewarded-advertisement button: the normal face with a network, a spinner without.
class ButtonAds : public Component {
  TB_COMPONENT(ButtonAds)
 public:
  Ref<Node> normalAds, loadingAds;
  Vec3 rot{0, 0, -360};
  void OnEnable() override;
  void OnDisable() override;
  bool isShowing() const { return isShowing_; }
  bool isInternet() const { return isInternet_; }

 private:
  Routine Watch();
  void Face(bool internet);
  bool isShowing_ = false, isInternet_ = false;
  uint64_t spin_ = 0;
};

}  // namespace tb
