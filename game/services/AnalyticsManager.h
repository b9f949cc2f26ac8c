// Analytics facade: the services' readiness check, the remote configuration
// copied into the advertising facade, the user properties, and every game
// event. Events and user properties are not sent from development builds
// (developmentBuild); attribution events always are. Each event sent is also
// written to the run's trace as "analytics" {"name", "params"}. The
// operations are static: without an instance an event reaches only the trace.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/routine/Routine.h"
#include "game/services/AnalyticsBackend.h"

namespace tb {

/// One paid impression (built by the mediation wrapper).
struct ImpressionData {
  std::string CountryCode, NetworkName, AdUnitIdentifier, Placement;
  double Revenue = 0;
  std::string AdFormat;
};

class AnalyticsManager : public SingletonBehaviour<AnalyticsManager> {
  TB_COMPONENT(AnalyticsManager)
 public:
  using Params = AnalyticsParams;

#ifdef NDEBUG
  static inline bool developmentBuild = false;
#else
  static inline bool developmentBuild = true;
#endif
  /// The name reported as "ad_platform" (the services settings' mediation platform).
  static std::string adPlatform();

  /// The services; built-in from the run's settings unless set before the first frame.
  std::shared_ptr<AnalyticsBackend> backend;

  bool is_remote_config_done = false;
  bool is_remote_config_success = false;
  bool servicesReady() const { return servicesReady_; }
  bool servicesIniting() const { return servicesIniting_; }

  void Awake() override;
  void Start() override;
  void Update() override {
    if (backend) backend->Tick();
  }
  void OnApplicationQuit() override {
    if (backend) backend->Flush();
  }

  void CheckServices();
  void fetch(std::function<void(bool)> completionHandler);
  void RefrectProperties(const RemoteConfigValues& values);
  static void OnSetUserProperty();
  void OnSetProperty(const std::string& key, const std::string& value);

  /// One event with text parameters, in the order given.
  static void LogEvent(const std::string& name, const Params& params = {});
  /// Check-point numbers are written with two digits below 10 ("07").
  static std::string CheckPointNumber(int n);

  static void check_point_start(int n);
  static void check_point_start_challenge(int n);
  static void check_point_end(int n);
  static void check_point_end_challenge(int n);
  static void level_start(const std::string& nameGame);
  static void level_start_challenge(const std::string& nameGame);
  static void level_complete(const std::string& nameGame);
  static void level_complete_challenge(const std::string& nameGame);
  static void level_fail(const std::string& nameGame);
  static void level_fail_challenge(const std::string& nameGame);
  static void daily_checkin_claim();
  static void ads_reward_click(const std::string& placement);
  static void ads_reward_show(const std::string& placement);
  static void ads_reward_complete(const std::string& placement);
  static void ads_reward_fail(const std::string& placement, const std::string& errormsg);
  static void ads_inter_load(const std::string& placement);
  static void ads_inter_click(const std::string& placement);
  static void ads_inter_show(const std::string& placement);
  static void ads_inter_fail(const std::string& placement, const std::string& errormsg);
  static void ads_mrec_load();
  static void ads_mrec_click();
  static void ads_mrec_show();
  static void ads_mrec_fail(const std::string& errormsg);
  static void ADS_RevenuePain(const ImpressionData& data);

 private:
  Routine StartUp();
  Routine UserProperties();
  static bool Suppressed();
  static std::string ButtonName();

  bool servicesReady_ = false;
  bool servicesIniting_ = true;
  bool duplicate_ = false;
};

/// Attribution events; sent in every build.
struct AttributionEventRegister {
  static void Send(const std::string& name, const AnalyticsParams& values = {});
  static void af_inters_ad_eligible() { Send("af_inters_ad_eligible"); }
  static void af_inters_api_called() { Send("af_inters_api_called"); }
  static void af_inters_displayed() { Send("af_inters_displayed"); }
  static void af_rewarded_ad_eligible() { Send("af_rewarded_ad_eligible"); }
  static void af_rewarded_api_called() { Send("af_rewarded_api_called"); }
  static void af_rewarded_displayed() { Send("af_rewarded_displayed"); }
  static void af_rewarded_ad_completed() { Send("af_rewarded_ad_completed"); }
  static void af_mrec_ad_eligible() { Send("af_mrec_ad_eligible"); }
  static void af_mrec_api_called() { Send("af_mrec_api_called"); }
  static void af_mrec_displayed() { Send("af_mrec_displayed"); }
  /// The attribution service's device identifier (the mediation network's user id).
  static std::string DeviceId();
};

}  // namespace tb
