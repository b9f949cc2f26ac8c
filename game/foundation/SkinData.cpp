/*
 * Reads and writes the colour fields of the skin records as hex strings. Reading returns nothing:
 * a malformed string is reported through the JsonReader and leaves the colour as it was.
 */
#include "game/foundation/SkinData.h"

#include <cmath>
#include <cstdio>

namespace tb {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void ReadJson(JsonReader& r, const Json& j, Color& out) {
  constexpr const char* kExpected = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
  if (!j.is_string()) {
    r.Fail(kExpected);
    return;
  }
  const std::string& s = j.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
    r.Fail(kExpected);
    return;
  }
  int bytes[4] = {0, 0, 0, 255};
  // Starting at 1 skips the '#', and integer division finds the channel: i = 5 gives bytes[2], and
  // i = 7, reached only with nine characters, gives alpha.
  for (size_t i = 1; i + 1 < s.size(); i += 2) {
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) {
      r.Fail(kExpected);
      return;
    }
    bytes[i / 2] = hi * 16 + lo;
  }
  out = Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}

void WriteJson(Json& out, const Color& c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(Clamp01(v) * 255.0f)); };
  char buf[16];
  // Opaque colours drop the alpha digits, which the reader fills back in as 255.
  if (byte(c.a) == 255)
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  else
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  out = std::string(buf);
}

}  // namespace tb
