// The analytics, remote-configuration and attribution services as the game
// sees them. Every completion reaches the game on the main thread, at a
// later frame. BuiltInAnalytics is the default (a JSON-lines log, an
// optional collector, remote configuration over HTTP); ScriptedAnalytics
// answers when a test says so.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/services/ServicesConfig.h"

namespace tb {

using AnalyticsParams = std::vector<std::pair<std::string, std::string>>;

class AnalyticsBackend {
 public:
  virtual ~AnalyticsBackend() = default;
  /// The services' readiness check; `done(available, result)`.
  virtual void CheckDependencies(std::function<void(bool available, const std::string& result)> done) = 0;
  /// Fetches and activates the remote values; `done(ok, error, values)`.
  virtual void FetchRemoteConfig(
      std::function<void(bool ok, const std::string& error, const RemoteConfigValues& values)> done) = 0;
  virtual void LogEvent(const std::string& name, const AnalyticsParams& params) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
  /// Attribution service: an event with text values.
  virtual void LogAttribution(const std::string& name, const AnalyticsParams& values) = 0;
  /// Attribution service: one advertising revenue report.
  virtual void LogAdRevenue(const std::string& network, const std::string& mediation, double revenue,
                            const std::string& currency, const AnalyticsParams& values) = 0;
  /// Called once a frame on the main thread.
  virtual void Tick() {}
  /// The run ends: write out what is pending.
  virtual void Flush() {}
};

/// Test backend: records everything, answers the check and the fetch when told (next frame).
class ScriptedAnalytics : public AnalyticsBackend {
 public:
  struct Event {
    std::string name;
    AnalyticsParams params;
  };
  struct Revenue {
    std::string network, mediation;
    double revenue;
    std::string currency;
    AnalyticsParams values;
  };
  ~ScriptedAnalytics() override { *self_ = nullptr; }

  void CheckDependencies(std::function<void(bool, const std::string&)> done) override { check_ = std::move(done); }
  void FetchRemoteConfig(std::function<void(bool, const std::string&, const RemoteConfigValues&)> done) override {
    ++fetches;
    fetch_ = std::move(done);
  }
  void LogEvent(const std::string& name, const AnalyticsParams& params) override { events.push_back({name, params}); }
  void SetUserProperty(const std::string& name, const std::string& value) override {
    properties.emplace_back(name, value);
  }
  void LogAttribution(const std::string& name, const AnalyticsParams& values) override {
    attributions.push_back({name, values});
  }
  void LogAdRevenue(const std::string& network, const std::string& mediation, double revenue,
                    const std::string& currency, const AnalyticsParams& values) override {
    revenues.push_back({network, mediation, revenue, currency, values});
  }

  void AnswerCheck(bool available, const std::string& result = "Available");
  void AnswerFetch(bool ok, const RemoteConfigValues& values = {}, const std::string& error = "");

  std::vector<Event> events, attributions;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<Revenue> revenues;
  int fetches = 0;

 private:
  std::function<void(bool, const std::string&)> check_;
  std::function<void(bool, const std::string&, const RemoteConfigValues&)> fetch_;
  std::shared_ptr<ScriptedAnalytics*> self_ = std::make_shared<ScriptedAnalytics*>(this);
};

}  // namespace tb
