// The local wall clock, read through one object so a run (or a test) can set
// the date. Values are local civil time, kept as seconds from 1970-01-01
// 00:00 local, with no time zone attached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tb {

struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};

class Clock {
 public:
  /// Local seconds since 1970-01-01 00:00 local (fractional).
  static double NowSeconds();
  /// Fix the clock at a local time; afterwards it advances with the given source.
  static void Set(double localSeconds);
  /// Advance mode: real time (window) or game time fed by the frame loop (headless).
  static void UseGameTime(bool on) { useGameTime_ = on; }
  static void AdvanceGameTime(double seconds) { gameOffset_ += seconds; }
  static void ResetToSystem();
  static bool IsSet() { return isSet_; }

  static int64_t FromCivil(const DateTime& dt);
  static DateTime ToCivil(int64_t localSeconds);
  /// Exactly "YYYY-MM-DD HH:MM:SS" with a year from 1970 to 9999; nothing for anything else.
  static std::optional<int64_t> Parse(const std::string& text);
  static std::string Format(int64_t localSeconds);

 private:
  static double SystemLocalSeconds();
  static inline bool isSet_ = false;
  static inline bool useGameTime_ = false;
  static inline double base_ = 0;        // local seconds at the moment of Set
  static inline double realAtSet_ = 0;   // steady clock at Set
  static inline double gameOffset_ = 0;  // game seconds advanced since Set
};

}  // namespace tb
