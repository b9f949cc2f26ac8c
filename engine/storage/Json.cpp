#include "engine/storage/Json.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace tb {

Expected<Json> ParseJson(std::string_view text) {
  // The parser stops at a NUL byte as if the text ended there, silently dropping what follows.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    return Expected<Json>::Error("a NUL byte at offset " + std::to_string(nul) + " (no JSON text holds one)");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // also out_of_range, e.g. 1e999
    // Drop the library's "[json.exception.parse_error.101] " prefix; keep "parse error at line 1, column 2: ...".
    std::string what = e.what();
    auto close = what.find("] ");
    return Expected<Json>::Error(close == std::string::npos ? what : what.substr(close + 2));
  }
}

std::string DumpJson(const Json& j, int indent) { return j.dump(indent, ' ', false, Json::error_handler_t::replace); }

std::string JsonPointerToken(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

namespace json_detail {

std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view name = list.substr(start, comma - start);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    names.emplace_back(name);
    start = comma + 1;
  }
  return names;
}

// The shortest text that reads back as the same float, so 0.1f is written 0.1, not 0.10000000149011612.
Json FloatToJson(float v) {
  char buf[32];
#ifdef __EMSCRIPTEN__
  // The browser toolchain's C++ library has no float to_chars: the fewest digits that read back.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
#else
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return Json(static_cast<double>(v));
  *end = '\0';
#endif
  return Json(std::strtod(buf, nullptr));
}

}  // namespace json_detail

void JsonReader::Fail(std::string_view reason) { errors_.push_back(Pointer() + ": " + std::string(reason)); }

std::string JsonReader::Pointer() const {
  std::string p;
  for (const auto& part : path_) p += part;
  return p.empty() ? "/" : p;
}

std::string JsonReader::Message() const {
  std::string m;
  for (const auto& e : errors_) {
    if (!m.empty()) m += '\n';
    m += e;
  }
  return m;
}

}  // namespace tb
