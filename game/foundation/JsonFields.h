// Reading and writing plain records as JSON, one member per field.
//
// A record lists its fields once, in declaration order, in a static
// `Fields(self, f)` template that calls f(name, field) for each field. The same
// list drives writing (members come out in that order) and reading (every
// failure is reported with the JSON pointer of the value at fault), so the two
// directions cannot drift apart.
//
// Reading is strict about types: an int field takes only a JSON integer that
// fits in 32 bits, a bool only true/false, a float any number in float range.
// Members that the record does not know are ignored. Whether a missing member
// is a failure or keeps the field's initial value is the reader's choice:
// authored content requires every member, the save record keeps defaults.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace tb {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

/// Collects "pointer: reason" failures while reading a JSON tree.
class JsonReader {
 public:
  explicit JsonReader(bool membersRequired) : membersRequired_(membersRequired) {}

  bool membersRequired() const { return membersRequired_; }
  bool ok() const { return errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  /// Records a failure at a JSON pointer (the root is written "/").
  void Fail(const std::string& pointer, std::string_view reason);

 private:
  bool membersRequired_;
  std::vector<std::string> errors_;
};

/// Pointer of a member: base + "/" + the key with '~' and '/' escaped.
std::string JsonPointerChild(const std::string& base, std::string_view key);
std::string JsonPointerChild(const std::string& base, size_t index);

template <class T>
concept JsonRecord = requires(T& t) { T::Fields(t, [](const char*, auto&) {}); };

// --- reading ---------------------------------------------------------------

bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, int& out);
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, bool& out);
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, float& out);
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, std::string& out);
/// Colours are authored as "#RRGGBB" or "#RRGGBBAA".
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, Color& out);

/// Enumerations are stored as their integer values; any 32-bit value is kept.
template <class E>
  requires std::is_enum_v<E>
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, E& out) {
  int v = 0;
  if (!ReadJson(r, j, ptr, v)) return false;
  out = static_cast<E>(v);
  return true;
}

template <class T>
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, std::vector<T>& out);

template <JsonRecord T>
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, T& out) {
  if (!j.is_object()) {
    r.Fail(ptr, "expected an object");
    return false;
  }
  bool ok = true;
  T::Fields(out, [&](const char* name, auto& field) {
    const std::string child = JsonPointerChild(ptr, name);
    auto it = j.find(name);
    if (it == j.end()) {
      if (r.membersRequired()) {
        r.Fail(child, "missing member");
        ok = false;
      }
      return;
    }
    if (!ReadJson(r, *it, child, field)) ok = false;
  });
  return ok;
}

template <class T>
bool ReadJson(JsonReader& r, const Json& j, const std::string& ptr, std::vector<T>& out) {
  if (!j.is_array()) {
    r.Fail(ptr, "expected an array");
    return false;
  }
  std::vector<T> items;
  items.reserve(j.size());
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    T item{};
    if (!ReadJson(r, j[i], JsonPointerChild(ptr, i), item)) ok = false;
    items.push_back(std::move(item));
  }
  if (ok) out = std::move(items);
  return ok;
}

// --- writing ---------------------------------------------------------------

inline OrderedJson WriteJson(bool v) { return v; }
inline OrderedJson WriteJson(int v) { return v; }
inline OrderedJson WriteJson(float v) { return v; }
inline OrderedJson WriteJson(const std::string& v) { return v; }
OrderedJson WriteJson(const Color& c);

template <class E>
  requires std::is_enum_v<E>
OrderedJson WriteJson(E v) {
  return static_cast<int>(v);
}

template <class T>
OrderedJson WriteJson(const std::vector<T>& v);

template <JsonRecord T>
OrderedJson WriteJson(const T& rec) {
  OrderedJson o = OrderedJson::object();
  T::Fields(rec, [&](const char* name, const auto& field) { o[name] = WriteJson(field); });
  return o;
}

template <class T>
OrderedJson WriteJson(const std::vector<T>& v) {
  OrderedJson a = OrderedJson::array();
  for (const auto& item : v) a.push_back(WriteJson(static_cast<const T&>(item)));
  return a;
}

}  // namespace tb
