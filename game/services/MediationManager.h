// Wrapper of the mediation advertising network: interstitials, rewarded
// advertisements, the medium rectangle (and a banner it creates but never
// shows), revenue reports and the network's privacy-options flow. Loads
// ahead of need and retries failed loads after 2, 4, 8, 16, 16 ... s.
// The network is a backend (AdNetwork); the built-in one unless a test sets
// another before the first frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Singleton.h"
#include "game/services/AdNetwork.h"

namespace tb {

/// Seconds before the next load after `failures` consecutive failures: 2^min(4, failures).
float BackOffSeconds(int failures);

class MediationManager : public SingletonBehaviour<MediationManager> {
  TB_COMPONENT(MediationManager)
 public:
  using Callback = std::function<void()>;

  /// The network; made from the run's settings at Awake unless one was set before.
  std::shared_ptr<AdNetwork> network;
  bool isIOS = false;

  bool isVideoLoaded = false;
  bool recieveReward = false;
  bool showingVideoAds = false;
  bool _isLoadingInter = false;

  void Awake() override;
  void Update() override {
    if (network) network->Tick();
  }

  void Setup();
  void LoadInterstitial();
  bool IsLoadInterstitial() const;
  /// variant 0: plain, 1: smooth, 2: "Succeed" (finish only when shown).
  void ShowInterstitial(const std::string& placement, Callback onFinish);
  void ShowSmoothInter(const std::string& placement, Callback onFinish);
  void ShowInterstitialSucceed(const std::string& placement, Callback onFinish);
  void MiniSmooth();
  void LoadRewardedAd();
  bool isRewardedVideoAvailable() const;
  bool ShowRewardedAd(const std::string& placement, Callback onFinish, Callback onFail);
  void ShowMrec(const std::string& placement);
  void HideMrec();
  /// Privacy options are required for this player (the consent service says so).
  bool IsConsent() const;
  /// The privacy-options form for an existing player; its result is ignored.
  void LoadAndShowCmpFlow();

  int interstitialAttempts() const { return interstitialRetryAttempt_; }
  int rewardedAttempts() const { return rewardedRetryAttempt_; }
  const std::string& interstitialUnit() const { return interUnit_; }

 private:
  void Show(const std::string& placement, Callback onFinish, int variant);
  bool CappingAllows() const;
  void OnLoaded(AdFormat f);
  void OnLoadFailed(AdFormat f, const std::string& error);
  void OnDisplayFailed(AdFormat f, const std::string& error);
  void OnDisplayed(AdFormat f);
  void OnClicked(AdFormat f);
  void OnHidden(AdFormat f);
  void OnReward(AdFormat f);
  void OnRevenue(AdFormat f, const AdRevenueReport& report);

  Callback OnRewardAds_Finish, OnRewardAds_Fail, OnInter_Finish;
  int interstitialRetryAttempt_ = 0, rewardedRetryAttempt_ = 0;
  std::string _interPlacement, _rewardPlacement;
  std::string interUnit_, rewardUnit_, bannerUnit_, mrecUnit_;
  bool initialized_ = false;
  bool duplicate_ = false;
};

}  // namespace tb
