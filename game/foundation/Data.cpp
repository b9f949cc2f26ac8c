#include "game/foundation/Data.h"

namespace tb {

Json DataToJson(const Data& data) { return ToJson(data); }

std::string DataToText(const Data& data) { return ToJsonText(data); }

Expected<Data> DataFromJson(const Json& j) { return FromJson<Data>(j); }

Expected<Data> DataFromText(std::string_view text) { return FromJsonText<Data>(text); }

}  // namespace tb
