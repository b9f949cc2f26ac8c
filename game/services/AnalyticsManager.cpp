/*
 * Sends the game's events, user properties and advertising revenue to an analytics backend and
 * brings the remote values into AdsManager. Start makes the backend unless one is already set;
 * StartUp then checks it and, when it is available, fetches the remote configuration. The logging
 * functions look up the backend and the save record on each call, so a missing one costs only its
 * own part. Events and the counters beside them are skipped in a development build, while the
 * run's trace also shows events that found no backend.
 */
#include "game/services/AnalyticsManager.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/Random.h"
#include "engine/core/Trace.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/DataManager.h"
#include "game/services/AdsManager.h"
#include "game/services/BuiltInAnalytics.h"

namespace tb {

namespace {

std::shared_ptr<AnalyticsBackend> MakeBuiltIn() {
  const ServicesRun& run = ServicesRun::Get();
  const SettingsStore* store = &SettingsStore::Current();
  BuiltInAnalyticsOptions o;
  o.dataDir = run.dataDir;
  o.remoteConfigUrl = ResolveServiceUrl(run.remoteConfigUrl, store, kRemoteConfigUrlKey, run.settings.remoteConfigUrl);
  o.collectorUrl = ResolveServiceUrl(run.analyticsUrl, store, kAnalyticsUrlKey, run.settings.analyticsUrl);
  o.offline = run.offline;
  o.batchSize = run.settings.analyticsBatchSize;
  o.flushSeconds = run.settings.analyticsFlushSeconds;
  Random r = Random::Make();
  char id[24];
  // Two numbers of eight hex digits each make a 16-character session id, which fits the buffer
  // with its end mark.
  std::snprintf(id, sizeof id, "%08x%08x", static_cast<unsigned>(r.engine()()), static_cast<unsigned>(r.engine()()));
  o.session = id;
  return std::make_shared<BuiltInAnalytics>(std::move(o));
}

AnalyticsBackend* Backend() {
  AnalyticsManager* m = AnalyticsManager::Exists() ? AnalyticsManager::instance : nullptr;
  // Null before Start has made the backend as well as without a manager, so callers must test it.
  return m ? m->backend.get() : nullptr;
}

Data* Record() {
  if (!DataManager::Exists() || !DataManager::instance->dataSaved) return nullptr;
  // Points into the data manager's own record, so a counter raised through it changes the save
  // data itself.
  return &*DataManager::instance->dataSaved;
}

// JSON number text reads back as the same double and uses a point in every locale. std::to_string
// keeps six decimals and would turn a revenue of 0.0000014 into 0.000001.
std::string Decimal(double v) { return nlohmann::json(v).dump(); }

}  // namespace

std::string AnalyticsManager::adPlatform() { return ServicesRun::Get().settings.mediationPlatform; }

void AnalyticsManager::Awake() {
  if (Exists() && instance != this) {
    duplicate_ = true;
    Destroy(this);
    return;
  }
  SingletonBehaviour::Awake();
  // Raised before StartUp runs, so its wait ends only when CheckServices has an outcome.
  servicesIniting_ = true;
}

void AnalyticsManager::Start() {
  if (duplicate_) return;
  // A backend set before Start is kept, which lets a test put in ScriptedAnalytics.
  if (!backend) backend = MakeBuiltIn();
  StartRoutine(this, StartUp());
}

Routine AnalyticsManager::StartUp() {
  CheckServices();
  WaitUntil checked{[this] { return !servicesIniting_; }};
  co_await checked;
  // After a failed check nothing is fetched and is_remote_config_done is not set here, so
  // AdsManager::StartUp goes on by its own time limit.
  if (servicesReady_) {
    fetch([](bool) {});
  } else {
    spdlog::error("AnalyticsManager: the analytics services failed to start");
  }
}

void AnalyticsManager::CheckServices() {
  if (!backend) {
    // Cleared here too, or StartUp would wait forever for a check that never began.
    servicesIniting_ = false;
    spdlog::error("AnalyticsManager: no analytics service to check");
    return;
  }
  // The answer comes at a later frame, when this component may be gone; the reference then tests
  // false and the answer is dropped.
  Ref<AnalyticsManager> self(this);
  backend->CheckDependencies([self](bool available, const std::string& result) {
    if (!self) return;
    self->servicesIniting_ = false;
    if (available)
      self->servicesReady_ = true;
    else
      spdlog::error("AnalyticsManager: could not resolve the services' dependencies: {}", result);
  });
}

void AnalyticsManager::fetch(std::function<void(bool)> completionHandler) {
  if (!backend) {
    // Counts as done although nothing was fetched, so AdsManager::StartUp does not sit out its
    // time limit.
    is_remote_config_done = true;
    spdlog::error("AnalyticsManager: no remote configuration service");
    return;
  }
  Ref<AnalyticsManager> self(this);
  backend->FetchRemoteConfig(
      [self, completionHandler](bool ok, const std::string& error, const RemoteConfigValues& values) {
        if (!self) return;
        // Set on failure as well, since it means "answered", not "succeeded". Setting it before
        // the values are copied does no harm: both happen in one main-thread callback, and the
        // waiting routine looks only afterwards.
        self->is_remote_config_done = true;
        if (!ok) {
          spdlog::warn("AnalyticsManager: the remote configuration fetch failed: {}", error);
          self->is_remote_config_success = false;
          if (completionHandler) completionHandler(false);
          return;
        }
        spdlog::warn("AnalyticsManager: the remote configuration fetch completed");
        self->RefrectProperties(values);
        if (completionHandler) completionHandler(true);
      });
}

void AnalyticsManager::RefrectProperties(const RemoteConfigValues& v) {
  AdsManager* ads = AdsManager::Ins();
  if (!ads) {
    spdlog::error("Error RefrectProperties: no advertising facade");
    return;
  }
  // An answer that comes after AdsManager has stopped waiting still lands here and holds for every
  // later read of these fields.
  ads->AOA_FirstOpen = v.AOA_FirstOpen;
  ads->AOA_SessionStart = v.AOA_SessionStart;
  ads->AOA_SwitchApps = v.AOA_SwitchApps;
  ads->AOA_SwitchApps_Seconds = v.AOA_SwitchApps_Seconds;
  ads->Require_Internet = v.Require_Internet;
  ads->Time_Capping_Ingame = v.Time_Capping_Ingame;
  ads->Capping_After_Reward = v.Capping_After_Reward;
  SettingsStore& store = SettingsStore::Current();
  // The only remote value kept between runs; AdsManager::StartUp reads it at the next launch
  // before any fetch has answered.
  store.SetInt("RequireInternet", ads->Require_Internet ? 1 : 0);
  store.Save();
  // Set last, so success means that the values really reached the advertising facade.
  is_remote_config_success = true;
  Trace::Event("remote_config", {{"AOA_FirstOpen", v.AOA_FirstOpen},
                                 {"AOA_SessionStart", v.AOA_SessionStart},
                                 {"AOA_SwitchApps", v.AOA_SwitchApps},
                                 {"AOA_SwitchApps_Seconds", v.AOA_SwitchApps_Seconds},
                                 {"Require_Internet", v.Require_Internet},
                                 {"Time_Capping_Ingame", v.Time_Capping_Ingame},
                                 {"Capping_After_Reward", v.Capping_After_Reward}});
}

void AnalyticsManager::OnSetUserProperty() {
  Trace::Event("user_properties");
  if (!Exists()) return;
  StartRoutine(instance, instance->UserProperties());
}

Routine AnalyticsManager::UserProperties() {
  // The request comes early in AdsManager::StartUp, often before the check has answered. If the
  // check fails, this routine stays waiting and no properties are sent.
  WaitUntil ready{[this] { return servicesReady_; }};
  co_await ready;
  if (Suppressed()) co_return;
  // Looked up after the wait, as either object could have changed while the routine slept.
  const AdsManager* ads = AdsManager::Ins();
  const Data* d = Record();
  if (!ads || !d) {
    spdlog::error("AnalyticsManager: the user properties need the advertising facade and the save record");
    co_return;
  }
  // Both times are in seconds, so the division gives whole days since the install: 200000 s gives
  // 2, and the first launch gives 0.
  OnSetProperty("retent_type", std::to_string((ads->timeLastOpen - ads->timeInstall) / 86400));
  OnSetProperty("days_played", std::to_string(ads->daysPlayed));
  // The stored level counts from zero and the reported one from one, so 0 is sent as "1".
  OnSetProperty("level", std::to_string(d->level + 1));
  OnSetProperty("sessions_play", std::to_string(d->sessionsPlayed));
  OnSetProperty("watch_ads_reward", std::to_string(d->numAdsRewardComp));
  OnSetProperty("watch_ads_inter", std::to_string(d->numAdsInterComp));
}

void AnalyticsManager::OnSetProperty(const std::string& key, const std::string& value) {
  if (!backend) {
    spdlog::error("AnalyticsManager: cannot set the user property {}: no analytics service", key);
    return;
  }
  backend->SetUserProperty(key, value);
}

// Asked by the callers that count or log, not by the backend, so each new path to the backend must
// ask for itself.
bool AnalyticsManager::Suppressed() { return developmentBuild; }

std::string AnalyticsManager::ButtonName() {
  const Data* d = Record();
  return d ? d->rewardAdsButtonName : std::string();
}

void AnalyticsManager::LogEvent(const std::string& name, const Params& params) {
  if (Suppressed()) return;
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  // The trace object keeps the order of the parameters, but a repeated key keeps only its last
  // value there, while the backend gets the full list.
  for (const auto& [key, value] : params) p[key] = value;
  Trace::Event("analytics", {{"name", name}, {"params", p}});
  if (AnalyticsBackend* b = Backend()) b->LogEvent(name, params);
}

std::string AnalyticsManager::CheckPointNumber(int n) {
  // Pads single digits to two places so that event names sort by number: 7 gives "07", 12 stays
  // "12", and a negative number is left as it is.
  return n >= 0 && n <= 9 ? "0" + std::to_string(n) : std::to_string(n);
}

void AnalyticsManager::check_point_start(int n) { LogEvent("check_point_start_" + CheckPointNumber(n)); }
void AnalyticsManager::check_point_start_challenge(int n) {
  LogEvent("check_point_start_challenge_" + CheckPointNumber(n));
}
void AnalyticsManager::check_point_end(int n) { LogEvent("check_point_end_" + CheckPointNumber(n)); }
void AnalyticsManager::check_point_end_challenge(int n) {
  LogEvent("check_point_end_challenge_" + CheckPointNumber(n));
}
void AnalyticsManager::level_start(const std::string& nameGame) { LogEvent("level_start", {{"level", nameGame}}); }
void AnalyticsManager::level_start_challenge(const std::string& nameGame) {
  LogEvent("level_start_challenge", {{"level", nameGame}});
}
void AnalyticsManager::level_complete(const std::string& nameGame) {
  LogEvent("level_complete", {{"level", nameGame}});
}
void AnalyticsManager::level_complete_challenge(const std::string& nameGame) {
  LogEvent("level_complete_challenge", {{"level", nameGame}});
}
void AnalyticsManager::level_fail(const std::string& nameGame) { LogEvent("level_fail", {{"level", nameGame}}); }
void AnalyticsManager::level_fail_challenge(const std::string& nameGame) {
  LogEvent("level_fail_challenge", {{"level", nameGame}});
}

void AnalyticsManager::daily_checkin_claim() {
  const Data* d = Record();
  // Sends the claim count as it stands at the call, so whether the caller raises it before or
  // after changes the day reported. Without a record it is "day_0".
  LogEvent("daily_checkin_claim", {{"gift_ID", "day_" + std::to_string(d ? d->numDailyCheckinClaim : 0)}});
}

void AnalyticsManager::ads_reward_click(const std::string& placement) {
  LogEvent("ads_reward_click", {{"placement", placement}, {"button_name", ButtonName()}});
}
void AnalyticsManager::ads_reward_show(const std::string& placement) {
  LogEvent("ads_reward_show", {{"placement", placement}, {"button_name", ButtonName()}});
}
void AnalyticsManager::ads_reward_complete(const std::string& placement) {
  // Tested here as well as in LogEvent, because the counter must not move in a development build
  // either. The total goes out as "watch_ads_reward" at a later launch.
  if (Suppressed()) return;
  if (Data* d = Record()) d->numAdsRewardComp += 1;
  LogEvent("ads_reward_complete", {{"placement", placement}, {"button_name", ButtonName()}});
}
void AnalyticsManager::ads_reward_fail(const std::string& placement, const std::string& errormsg) {
  LogEvent("ads_reward_fail", {{"placement", placement}, {"button_name", ButtonName()}, {"errormsg", errormsg}});
}
void AnalyticsManager::ads_inter_load(const std::string& placement) {
  LogEvent("ads_inter_load", {{"placement", placement}});
}
void AnalyticsManager::ads_inter_click(const std::string& placement) {
  LogEvent("ads_inter_click", {{"placement", placement}});
}
void AnalyticsManager::ads_inter_show(const std::string& placement) {
  if (Suppressed()) return;
  // Counted when the interstitial is shown, not when it is closed, unlike the rewarded counter,
  // which waits for completion.
  if (Data* d = Record()) d->numAdsInterComp += 1;
  LogEvent("ads_inter_show", {{"placement", placement}});
}
void AnalyticsManager::ads_inter_fail(const std::string& placement, const std::string& errormsg) {
  LogEvent("ads_inter_fail", {{"placement", placement}, {"errormsg", errormsg}});
}
void AnalyticsManager::ads_mrec_load() { LogEvent("ads_mrec_load"); }
void AnalyticsManager::ads_mrec_click() { LogEvent("ads_mrec_click"); }
void AnalyticsManager::ads_mrec_show() { LogEvent("ads_mrec_show"); }
void AnalyticsManager::ads_mrec_fail(const std::string& errormsg) {
  LogEvent("ads_mrec_fail", {{"errormsg", errormsg}});
}

// Reports one paid impression: two events with the same parameters, then a revenue report to the
// attribution service. The amount is labelled USD without conversion, so data.Revenue must already
// be in dollars. It goes as text in the parameters and as a number in the trace and the revenue
// report.
void AnalyticsManager::ADS_RevenuePain(const ImpressionData& data) {
  if (Suppressed()) return;
  const Params params = {{"ad_platform", adPlatform()},           {"ad_source", data.NetworkName},
                         {"ad_unit_name", data.AdUnitIdentifier}, {"currency", "USD"},
                         {"value", Decimal(data.Revenue)},        {"placement", data.Placement},
                         {"country_code", data.CountryCode},      {"ad_format", data.AdFormat}};
  LogEvent("ad_impression", params);
  LogEvent("ad_impression_vorle", params);
  Trace::Event("ad_revenue", {{"network", data.NetworkName}, {"revenue", data.Revenue}, {"format", data.AdFormat}});
  try {
    if (AnalyticsBackend* b = Backend()) b->LogAdRevenue(data.NetworkName, adPlatform(), data.Revenue, "USD", params);
  } catch (...) {
    // The attribution report is best effort.
  }
}

// Does not ask Suppressed, so attribution events also leave a development build.
void AttributionEventRegister::Send(const std::string& name, const AnalyticsParams& values) {
  Trace::Event("attribution", {{"name", name}});
  if (AnalyticsBackend* b = Backend()) b->LogAttribution(name, values);
}

std::string AttributionEventRegister::DeviceId() {
  SettingsStore& store = SettingsStore::Current();
  constexpr const char* kKey = "AttributionDeviceId";
  std::string id = store.GetString(kKey);
  // Made once and then read back from the settings, so later calls return the same id. The form is
  // "tb-" and two groups of eight hex digits, 20 characters in all.
  if (id.empty()) {
    Random r = Random::Make();
    char buf[40];
    std::snprintf(buf, sizeof buf, "tb-%08x-%08x", static_cast<unsigned>(r.engine()()),
                  static_cast<unsigned>(r.engine()()));
    id = buf;
    store.SetString(kKey, id);
  }
  return id;
}

}  // namespace tb
