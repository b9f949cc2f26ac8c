// Any geo-IP answer: parsing never crashes, a refused answer says why, and an
// accepted one's region reads back the same from plain JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/services/ServicesConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::string error;
  const auto country = tb::ParseCountry(text, error);
  if (!country) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // Text that is not valid UTF-8 cannot be written back; that is the serialiser's rule, not ours.
  std::string plain;
  try {
    plain = nlohmann::json{{"regionName", country->regionName}}.dump();
  } catch (const nlohmann::json::exception&) {
    return 0;
  }
  const auto back = tb::ParseCountry(plain, error);
  if (!back || back->regionName != country->regionName) __builtin_trap();
  return 0;
}
