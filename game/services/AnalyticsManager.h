// Analytics facade. Until the analytics service is wired in, every event is
// written to the run's trace as "analytics" {"name", "params"} and nothing
// leaves the machine.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Singleton.h"

namespace tb {

class AnalyticsManager : public SingletonBehaviour<AnalyticsManager> {
  TB_COMPONENT(AnalyticsManager)
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;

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
  /// Refreshes the user properties; traced as "user_properties" until the service exists.
  static void OnSetUserProperty();
};

}  // namespace tb
