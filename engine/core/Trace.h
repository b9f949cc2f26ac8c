// The run's trace: JSON lines, one object per notable event, each with the
// frame number, game seconds "t" and "event". Off unless a file is opened.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb {

class Trace {
 public:
  /// Opens (truncates) the trace file; false and a logged error when it cannot.
  static bool Open(const std::string& path);
  static void Close();
  static bool IsOpen();
  /// Writes {"frame":..,"t":..,"event":name, ...fields}.
  static void Event(const std::string& name, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  /// Events written so far (tests read them without a file).
  static void KeepInMemory(bool on);
  static const std::vector<nlohmann::ordered_json>& Kept();
  static void ClearKept();
};

}  // namespace tb
