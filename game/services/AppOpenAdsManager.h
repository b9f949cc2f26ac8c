// Wrapper of the second advertising network: the app-open advertisement,
// the visible bottom banner, and the interstitial offered when the player
// comes back to the app.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Singleton.h"
#include "engine/routine/Routine.h"
#include "game/services/AdNetwork.h"

namespace tb {

class AppOpenAdsManager : public SingletonBehaviour<AppOpenAdsManager> {
  TB_COMPONENT(AppOpenAdsManager)
 public:
  std::shared_ptr<AdNetwork> network;
  std::string AD_UNIT_ID, BANNER_AD_UNIT_ID;
  /// Desktop builds show no app-open advertisement; the built-in network stands in for a phone.
  bool isDesktopPlayer = false;

  void Awake() override;
  void Update() override {
    if (network) network->Tick();
  }
  void OnApplicationPause(bool paused) override;

  void Setup();
  void LoadAd();
  bool IsAdAvailable() const { return ad_; }
  void ShowAOA();
  void ShowAdIfAvailable();
  void DropShowAOA();
  void LoadBannerAd();
  void ShowBannerAd();
  void HideBannerAd();

  bool isShowingAd() const { return isShowingAd_; }
  bool hasBanner() const { return bannerView_; }
  int loadFailures() const { return _timeLoad; }

 private:
  Routine IShowAOA();
  Routine ClearShowingLater();
  void OnLoaded(AdFormat f);
  void OnLoadFailed(AdFormat f, const std::string& error);
  void OnDisplayFailed(AdFormat f, const std::string& error);
  void OnDisplayed(AdFormat f);
  void OnHidden(AdFormat f);

  bool ad_ = false;
  bool isShowingAd_ = false;
  double switchAppsTime_ = 0;
  bool dropAOA_ = false;
  bool bannerView_ = false;
  RoutineId i_ShowAOA{};
  bool _isLoading = false;
  int _timeLoad = 0;
  bool initialized_ = false;
  bool waitOver_ = false;
  bool duplicate_ = false;
};

}  // namespace tb
