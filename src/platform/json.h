// JSON text to plain records and back. Field names equal the keys; an absent key, or one whose
// value has the wrong type, keeps the field's default.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

using Json = nlohmann::json;

namespace json_detail {
template <typename T>
void ReadField(const Json& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    T value = it->template get<T>();
    field = std::move(value);
  } catch (const nlohmann::json::exception&) {
    // wrong type: keep the default
  }
}
}  // namespace json_detail

#define TW_JSON_READ_ONE(field) ::tw::json_detail::ReadField(j, #field, r.field);
#define TW_JSON_WRITE_ONE(field) j[#field] = r.field;

// Declares lenient from_json / to_json for a record, next to the record's definition:
//   struct GamePlayData { std::vector<int> p; ... };
//   TW_JSON_RECORD(GamePlayData, p, l)
#define TW_JSON_RECORD(Type, ...)                                                      \
  inline void from_json(const ::tw::Json& j, Type& r) {                                \
    if (!j.is_object()) return;                                                        \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_JSON_READ_ONE, __VA_ARGS__))           \
  }                                                                                    \
  inline void to_json(::tw::Json& j, const Type& r) {                                  \
    j = ::tw::Json::object();                                                          \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_JSON_WRITE_ONE, __VA_ARGS__))          \
  }

// Parses text; nullopt when it is not JSON.
inline std::optional<Json> ParseJson(std::string_view text) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Parses text into a record; nullopt when the text is not JSON or not of the record's shape at all.
template <typename T>
std::optional<T> JsonToRecord(std::string_view text) {
  auto j = ParseJson(text);
  if (!j) return std::nullopt;
  try {
    return j->template get<T>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

template <typename T>
std::string RecordToJson(const T& record) {
  Json j = record;
  return j.dump();
}

}  // namespace tw
