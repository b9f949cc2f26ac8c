#include "game/foundation/Data.h"

namespace tb {

Json DataToJson(const Data& data) { return ToJson(data); }

std::string DataToText(const Data& data) { return ToJsonText(data); }

Expected<Data> DataFromJson(const Json& j) { return FromJson<Data>(j); }

Expected<Data> DataFromText(std::string_view text) {
  // The parser also throws out_of_range (a number like 1e999), which ParseJson lets through.
  try {
    return FromJsonText<Data>(text);
  } catch (const Json::exception& e) {
    return Expected<Data>::Error(e.what());
  }
}

}  // namespace tb
