/*
 * Supplies local time as seconds since 1970 and converts it to and from calendar fields and text.
 * Until Set is called, NowSeconds reads the system clock; after that it adds to the set time
 * either steady-clock time or the game time fed in. Conversions go through a day count, and Parse
 * uses the round trip to reject dates that do not exist.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tb {

namespace {
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Days from civil, proleptic Gregorian (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so a leap day comes last; January and February belong to the year
  // before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 days make 400 years; 719468 moves day 0 to 1970-01-01. That date has era 4 and doe
  // 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that dividing by 365 gives a year of 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

double Clock::SystemLocalSeconds() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double frac = duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
  // timegm reads the local fields as if they were UTC, which builds the zone offset into the
  // result: two hours ahead of UTC adds 7200.
  return static_cast<double>(timegm(&local)) + frac;
}

double Clock::NowSeconds() {
  if (!isSet_) return SystemLocalSeconds();
  if (useGameTime_) return base_ + gameOffset_;
  return base_ + (SteadySeconds() - realAtSet_);
}

void Clock::Set(double localSeconds) {
  isSet_ = true;
  base_ = localSeconds;
  // Both sources restart from zero here, so time runs on from localSeconds in either mode.
  realAtSet_ = SteadySeconds();
  gameOffset_ = 0;
}

void Clock::ResetToSystem() {
  isSet_ = false;
  useGameTime_ = false;
  gameOffset_ = 0;
}

int64_t Clock::FromCivil(const DateTime& dt) {
  return DaysFromCivil(dt.year, static_cast<unsigned>(dt.month), static_cast<unsigned>(dt.day)) * 86400 +
         dt.hour * 3600 + dt.minute * 60 + dt.second;
}

DateTime Clock::ToCivil(int64_t s) {
  int64_t days = s / 86400;
  int64_t rem = s % 86400;
  // Division rounds toward zero, so -1 gives day 0 and rem -1; this makes it 86399 on day -1,
  // which is 1969-12-31 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  DateTime dt;
  CivilFromDays(days, dt.year, dt.month, dt.day);
  dt.hour = static_cast<int>(rem / 3600);
  dt.minute = static_cast<int>(rem % 3600 / 60);
  dt.second = static_cast<int>(rem % 60);
  return dt;
}

std::optional<int64_t> Clock::Parse(const std::string& text) {
  // Exactly "YYYY-MM-DD HH:MM:SS": no padding, no signs, no short fields.
  static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
  if (text.size() != sizeof kShape - 1) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  DateTime dt{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2)};
  if (dt.year < 1970 || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31 || dt.hour > 23 || dt.minute > 59 ||
      dt.second > 59)
    return std::nullopt;
  const int64_t s = FromCivil(dt);
  if (ToCivil(s) != dt) return std::nullopt;  // e.g. 2023-02-30
  return s;
}

std::string Clock::Format(int64_t s) {
  const DateTime dt = ToCivil(s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                dt.second);
  return buf;
}

}  // namespace tb
