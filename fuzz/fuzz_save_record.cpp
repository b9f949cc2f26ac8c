// Stored save-record text of any shape: parsing never crashes, and whatever
// parses writes back to text that parses to the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/foundation/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  tb::Expected<tb::Data> first = tb::DataFromText(text);
  if (!first) return 0;
  const std::string written = tb::DataToText(*first);
  tb::Expected<tb::Data> second = tb::DataFromText(written);
  if (!second || !(*second == *first) || tb::DataToText(*second) != written) __builtin_trap();
  return 0;
}
