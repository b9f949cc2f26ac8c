#include "game/foundation/Data.h"

namespace tb {

OrderedJson DataToJson(const Data& data) { return WriteJson(data); }

std::string DataToText(const Data& data) { return DataToJson(data).dump(); }

DataParseResult DataFromJson(const Json& j) {
  JsonReader reader(/*membersRequired=*/false);
  Data data;
  DataParseResult result;
  if (ReadJson(reader, j, "", data))
    result.data = std::move(data);
  else
    result.error = reader.errors().empty() ? "unreadable record" : reader.errors().front();
  return result;
}

DataParseResult DataFromText(std::string_view text) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::exception& e) {
    return {std::nullopt, e.what()};
  }
  return DataFromJson(j);
}

}  // namespace tb
