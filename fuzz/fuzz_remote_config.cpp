// Any remote-configuration answer: parsing never crashes, a refused answer says
// why, and the values of an accepted one read back the same from plain JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/services/ServicesConfig.h"

// A trap ends the process, which is how the fuzzer learns of a broken rule; returning 0 means the
// input was handled, whether accepted or refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::string error;
  const auto v = tb::ParseRemoteConfig(text, error);
  if (!v) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // Built from the parsed values and not from the input text, so the second parse sees plain JSON
  // types whatever form the first one accepted.
  const nlohmann::json plain = {{"AOA_FirstOpen", v->AOA_FirstOpen},
                                {"AOA_SessionStart", v->AOA_SessionStart},
                                {"AOA_SwitchApps", v->AOA_SwitchApps},
                                {"AOA_SwitchApps_Seconds", v->AOA_SwitchApps_Seconds},
                                {"Require_Internet", v->Require_Internet},
                                {"Time_Capping_Ingame", v->Time_Capping_Ingame},
                                {"Capping_After_Reward", v->Capping_After_Reward}};
  const auto back = tb::ParseRemoteConfig(plain.dump(), error);
  // Compared field by field: a new setting has to be added both here and to the JSON above, or a
  // change in it goes unnoticed.
  if (!back || back->AOA_FirstOpen != v->AOA_FirstOpen || back->AOA_SessionStart != v->AOA_SessionStart ||
      back->AOA_SwitchApps != v->AOA_SwitchApps || back->AOA_SwitchApps_Seconds != v->AOA_SwitchApps_Seconds ||
      back->Require_Internet != v->Require_Internet || back->Time_Capping_Ingame != v->Time_Capping_Ingame ||
      back->Capping_After_Reward != v->Capping_After_Reward)
    __builtin_trap();
  return 0;
}
