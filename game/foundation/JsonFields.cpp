/*
 * Turns single JSON values into C++ fields and colours back into JSON. Each reader checks the
 * type, then the range, and writes its output only on success, so a failed field keeps the value
 * it had. Failures go to the shared JsonReader with the pointer of the value, which the record and
 * list templates build step by step with JsonPointerChild.
 */
#include "game/foundation/JsonFields.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace tb {

void JsonReader::Fail(const std::string& pointer, std::string_view reason) {
  // A badly broken file can fail thousands of times; the first few say enough.
  constexpr size_t kMaxErrors = 50;
  // Later failures are dropped, but the list is no longer empty by then, so ok() stays false.
  if (errors_.size() >= kMaxErrors) return;
  std::string line = pointer.empty() ? "/" : pointer;
  line += ": ";
  line += reason;
  errors_.push_back(std::move(line));
}

std::string JsonPointerChild(const std::string& base, std::string_view key) {
  std::string p = base;
  p += '/';
  // Escaping one character at a time keeps the '~' of an inserted "~1" from being escaped again:
  // "a/b~" becomes "a~1b~0".
  for (char c : key) {
    if (c == '~')
      p += "~0";
    else if (c == '/')
      p += "~1";
    else
      p += c;
  }
  return p;
}

std::string JsonPointerChild(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, int& out) {
  // Unsigned values are tested first because is_number_integer() is true for them as well, and one
  // above the int64_t range would turn negative in the signed branch. 2147483648 is refused here,
  // 2147483647 passes.
  if (j.is_number_unsigned()) {
    const uint64_t v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      r.Fail(ptr, "integer out of range");
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      r.Fail(ptr, "integer out of range");
      return false;
    }
    out = static_cast<int>(v);
    return true;
  }
  // A number written with a fraction, such as 3.0, is stored as floating point and ends here too.
  r.Fail(ptr, "expected an integer");
  return false;
}

bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, bool& out) {
  if (!j.is_boolean()) {
    r.Fail(ptr, "expected true or false");
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, float& out) {
  if (!j.is_number()) {
    r.Fail(ptr, "expected a number");
    return false;
  }
  const double v = j.get<double>();
  // The range is checked as a double, before narrowing: 1e39 is finite as a double but does not
  // fit a float.
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) {
    r.Fail(ptr, "number out of range");
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, std::string& out) {
  if (!j.is_string()) {
    r.Fail(ptr, "expected a string");
    return false;
  }
  out = j.get<std::string>();
  return true;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, Color& out) {
  if (!j.is_string()) {
    r.Fail(ptr, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    return false;
  }
  const std::string& s = j.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
    r.Fail(ptr, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    return false;
  }
  // Alpha starts at 255, so the six-digit form gives an opaque colour.
  int bytes[4] = {0, 0, 0, 255};
  // Here i counts digits after the '#': i = 4 reads s[5] and s[6] into bytes[2]. Seven characters
  // give three rounds, nine give four.
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) {
      r.Fail(ptr, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      return false;
    }
    bytes[i / 2] = hi * 16 + lo;
  }
  out = Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
  return true;
}

OrderedJson WriteJson(const Color& c) {
  // Clamping first keeps each channel within two hex digits; 0.5 becomes 127.5, rounds to 128 and
  // is written as 80.
  auto byte = [](float v) { return static_cast<int>(std::lround(Clamp01(v) * 255.0f)); };
  char buf[16];
  if (byte(c.a) == 255)
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  else
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return std::string(buf);
}

}  // namespace tb
