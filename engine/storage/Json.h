// JSON for plain records: the save record, content files, service answers.
// Built on nlohmann::ordered_json so members come out in the order they are
// declared, and errors name the place they happened as a JSON pointer
// ("/listCastleState/2/towers: expected an array"). Nothing here throws.
//
// A record lists its members once, inside its body, in declaration order:
//
//   struct PlaceState {
//     int id = 0;
//     bool isUnlocked = false;
//     std::vector<int> items;
//     TB_JSON_FIELDS(id, isUnlocked, items)
//   };
//   std::string text = tb::ToJsonText(place);            // {"id":0,"isUnlocked":false,"items":[]}
//   tb::Expected<PlaceState> back = tb::FromJsonText<PlaceState>(text);
//
// Supported members: bool (true/false), integers (range checked), enums (as their integer),
// float/double, std::string, std::vector, std::map<std::string, T>, tb::Json, other records,
// and any type with ReadJson(JsonReader&, const Json&, T&) / WriteJson(Json&, const T&) found
// by argument-dependent lookup. Reading is lenient about presence and strict about kinds:
// missing members keep their current value, unknown members are ignored, a member of the
// wrong kind is an error (and keeps its value).
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tb {

using Json = nlohmann::ordered_json;

/// A value, or the message saying why there is none.
template <class T>
class Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Expected Error(std::string message) {
    Expected e;
    e.error_ = std::move(message);
    return e;
  }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  /// The error text; empty when ok().
  const std::string& error() const { return error_; }

 private:
  Expected() = default;
  std::optional<T> value_;
  std::string error_;
};

/// Parses JSON text; the error gives line and column.
Expected<Json> ParseJson(std::string_view text);

/// Compact (indent < 0) or indented text; invalid UTF-8 in strings is replaced, never thrown.
std::string DumpJson(const Json& j, int indent = -1);

/// Escapes one key for a JSON pointer ("a/b" -> "a~1b").
std::string JsonPointerToken(std::string_view key);

/// Declares a record's members, in declaration order. Put it inside the record's body.
#define TB_JSON_FIELDS(...)                              \
  auto JsonTie() { return std::tie(__VA_ARGS__); }       \
  auto JsonTie() const { return std::tie(__VA_ARGS__); } \
  static constexpr std::string_view JsonFieldNames() { return #__VA_ARGS__; }

template <class T>
concept JsonRecord = requires(T& t) {
  t.JsonTie();
  T::JsonFieldNames();
};

namespace json_detail {
std::vector<std::string> SplitNames(std::string_view list);
/// The stringised member list, split once per record type.
template <class T>
const std::vector<std::string>& FieldNames() {
  static const std::vector<std::string> names = SplitNames(T::JsonFieldNames());
  return names;
}
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
Json FloatToJson(float v);
}  // namespace json_detail

class JsonReader;

template <class T>
concept JsonCustom = requires(JsonReader& r, const Json& j, T& t, Json& out) {
  ReadJson(r, j, t);
  WriteJson(out, static_cast<const T&>(t));
};

/// Reads JSON into typed values, collecting "pointer: reason" errors instead of stopping.
class JsonReader {
 public:
  JsonReader() = default;
  /// Errors start at this pointer (e.g. when reading a part of a larger document).
  explicit JsonReader(std::string basePointer) { path_.push_back(std::move(basePointer)); }

  /// Reads j into out; on a kind mismatch logs an error here and leaves out as it was.
  template <class T>
  void Read(const Json& j, T& out);

  /// Member key of obj into out if present; true when it was present and read cleanly.
  template <class T>
  bool Optional(const Json& obj, std::string_view key, T& out) {
    if (!obj.is_object()) return false;
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    return ReadMember(*it, key, out);
  }

  /// Like Optional, but a missing member is an error.
  template <class T>
  bool Required(const Json& obj, std::string_view key, T& out) {
    if (!obj.is_object()) {
      Fail("expected an object");
      return false;
    }
    auto it = obj.find(key);
    if (it == obj.end()) {
      Enter(key);
      Fail("missing");
      Leave();
      return false;
    }
    return ReadMember(*it, key, out);
  }

  /// Records an error at the current place.
  void Fail(std::string_view reason);
  /// Current place as a JSON pointer ("/" for the document itself).
  std::string Pointer() const;
  // Built by appending: gcc 12 warns falsely (-Wrestrict) on "/" + temporary.
  void Enter(std::string_view key) {
    std::string p = "/";
    p += JsonPointerToken(key);
    path_.push_back(std::move(p));
  }
  void Enter(size_t index) {
    std::string p = "/";
    p += std::to_string(index);
    path_.push_back(std::move(p));
  }
  void Leave() { path_.pop_back(); }

  bool ok() const { return errors_.empty(); }
  /// Each error as "pointer: reason", in document order.
  const std::vector<std::string>& errors() const { return errors_; }
  /// All errors, one per line.
  std::string Message() const;

 private:
  template <class T>
  bool ReadMember(const Json& value, std::string_view key, T& out) {
    size_t before = errors_.size();
    Enter(key);
    Read(value, out);
    Leave();
    return errors_.size() == before;
  }

  std::vector<std::string> path_;
  std::vector<std::string> errors_;
};

/// Writes a value as JSON (see the list of supported kinds at the top).
template <class T>
Json ToJson(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Json>) {
    return v;
  } else if constexpr (std::is_same_v<U, bool>) {
    return Json(v);
  } else if constexpr (std::is_enum_v<U>) {
    return Json(static_cast<std::int64_t>(static_cast<std::underlying_type_t<U>>(v)));
  } else if constexpr (std::is_same_v<U, float>) {
    return json_detail::FloatToJson(v);
  } else if constexpr (std::is_arithmetic_v<U>) {
    return Json(v);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return Json(std::string(std::string_view(v)));
  } else if constexpr (json_detail::IsVector<U>::value) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(ToJson(static_cast<const typename U::value_type&>(e)));
    return a;
  } else if constexpr (json_detail::IsStringMap<U>::value) {
    Json o = Json::object();
    for (const auto& [k, e] : v) o[k] = ToJson(e);
    return o;
  } else if constexpr (JsonRecord<U>) {
    Json o = Json::object();
    const auto& names = json_detail::FieldNames<U>();
    size_t i = 0;
    std::apply([&](const auto&... member) { ((o[names[i++]] = ToJson(member)), ...); }, v.JsonTie());
    return o;
  } else if constexpr (JsonCustom<U>) {
    Json o;
    WriteJson(o, v);
    return o;
  } else {
    static_assert(sizeof(U) == 0, "no JSON form for this type: add TB_JSON_FIELDS or WriteJson/ReadJson");
  }
}

template <class T>
void JsonReader::Read(const Json& j, T& out) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Json>) {
    out = j;
  } else if constexpr (std::is_same_v<U, bool>) {
    if (j.is_boolean())
      out = j.get<bool>();
    else
      Fail("expected true or false");
  } else if constexpr (std::is_enum_v<U>) {
    std::underlying_type_t<U> raw{};
    size_t before = errors_.size();
    Read(j, raw);
    if (errors_.size() == before) out = static_cast<U>(raw);
  } else if constexpr (std::is_integral_v<U>) {
    if (j.is_number_unsigned()) {
      auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<U>::max()))
        Fail("integer out of range");
      else
        out = static_cast<U>(v);
    } else if (j.is_number_integer()) {
      auto v = j.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<U>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<U>::max())))
        Fail("integer out of range");
      else
        out = static_cast<U>(v);
    } else {
      Fail("expected an integer");
    }
  } else if constexpr (std::is_floating_point_v<U>) {
    if (j.is_number())
      out = static_cast<U>(j.get<double>());
    else
      Fail("expected a number");
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (j.is_string())
      out = j.get<std::string>();
    else
      Fail("expected a string");
  } else if constexpr (json_detail::IsVector<U>::value) {
    if (!j.is_array()) {
      Fail("expected an array");
      return;
    }
    U items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      Enter(i);
      typename U::value_type item{};  // a local, so std::vector<bool> works too
      Read(j[i], item);
      items[i] = std::move(item);
      Leave();
    }
    out = std::move(items);
  } else if constexpr (json_detail::IsStringMap<U>::value) {
    if (!j.is_object()) {
      Fail("expected an object");
      return;
    }
    U items;
    for (auto it = j.begin(); it != j.end(); ++it) {
      Enter(it.key());
      Read(it.value(), items[it.key()]);
      Leave();
    }
    out = std::move(items);
  } else if constexpr (JsonRecord<U>) {
    if (!j.is_object()) {
      Fail("expected an object");
      return;
    }
    const auto& names = json_detail::FieldNames<U>();
    size_t i = 0;
    std::apply([&](auto&... member) { (Optional(j, names[i++], member), ...); }, out.JsonTie());
  } else if constexpr (JsonCustom<U>) {
    ReadJson(*this, j, out);
  } else {
    static_assert(sizeof(U) == 0, "no JSON form for this type: add TB_JSON_FIELDS or WriteJson/ReadJson");
  }
}

/// Reads j into a copy of start (the defaults for missing members); the error lists every problem.
template <class T>
Expected<T> FromJson(const Json& j, T start = T{}) {
  JsonReader reader;
  reader.Read(j, start);
  if (!reader.ok()) return Expected<T>::Error(reader.Message());
  return start;
}

/// ParseJson then FromJson.
template <class T>
Expected<T> FromJsonText(std::string_view text, T start = T{}) {
  auto j = ParseJson(text);
  if (!j) return Expected<T>::Error(j.error());
  return FromJson<T>(*j, std::move(start));
}

template <class T>
std::string ToJsonText(const T& v, int indent = -1) {
  return DumpJson(ToJson(v), indent);
}

/// The value at a JSON pointer ("/settings/volume") read as T.
template <class T>
Expected<T> JsonAt(const Json& root, const std::string& pointer) {
  const Json* node = nullptr;
  try {
    Json::json_pointer ptr(pointer);
    if (root.contains(ptr)) node = &root.at(ptr);
  } catch (const Json::exception&) {
    return Expected<T>::Error(pointer + ": bad pointer");
  }
  if (!node) return Expected<T>::Error((pointer.empty() ? "/" : pointer) + ": missing");
  JsonReader reader(pointer);
  T value{};
  reader.Read(*node, value);
  if (!reader.ok()) return Expected<T>::Error(reader.Message());
  return value;
}

}  // namespace tb
