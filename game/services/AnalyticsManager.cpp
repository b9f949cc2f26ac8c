#include "game/services/AnalyticsManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Trace.h"

namespace tb {

void AnalyticsManager::LogEvent(const std::string& name, const Params& params) {
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  for (const auto& [key, value] : params) p[key] = value;
  Trace::Event("analytics", {{"name", name}, {"params", p}});
}

std::string AnalyticsManager::CheckPointNumber(int n) {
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
void AnalyticsManager::OnSetUserProperty() { Trace::Event("user_properties"); }

}  // namespace tb
