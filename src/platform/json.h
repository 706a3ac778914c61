// JSON text to plain records and back. Field names equal the keys. The lenient reader keeps a
// field's default for an absent key or one whose value has the wrong type (stored files of other
// builds); the strict reader (below) refuses both (the tables that ship with the game).
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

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
#define TW_JSON_RECORD(Type, ...)                                             \
  inline void from_json(const ::tw::Json& j, Type& r) {                       \
    if (!j.is_object()) return;                                               \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_JSON_READ_ONE, __VA_ARGS__))  \
  }                                                                           \
  inline void to_json(::tw::Json& j, const Type& r) {                         \
    j = ::tw::Json::object();                                                 \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_JSON_WRITE_ONE, __VA_ARGS__)) \
  }

// ---- strict reading of shipped tables -------------------------------------------------------
// The game's own data (level table, layouts, settings) is read strictly: a missing field, a field
// of the wrong type, a number outside the 32-bit range or a field the record does not have is an
// error naming the table, the row and the field; nothing is taken by default.
namespace strict {

class Reader {
 public:
  explicit Reader(std::string table) : table_(std::move(table)) {}
  void Fail(const std::string& at, const std::string& what) {
    errors_.push_back(table_ + ": " + (at.empty() ? what : at + ": " + what));
  }
  const std::vector<std::string>& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }

 private:
  std::string table_;
  std::vector<std::string> errors_;
};

inline std::string Join(const std::string& at, const std::string& key) {
  return at.empty() ? key : at + "." + key;
}

inline void Read(const Json& j, int32_t& out, Reader& r, const std::string& at) {
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      out = static_cast<int32_t>(j.get<uint64_t>());
      return;
    }
  } else if (j.is_number_integer()) {
    auto v = j.get<int64_t>();
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
      out = static_cast<int32_t>(v);
      return;
    }
  } else {
    r.Fail(at, "not an integer");
    return;
  }
  r.Fail(at, "outside the 32-bit integer range");
}

inline void Read(const Json& j, std::string& out, Reader& r, const std::string& at) {
  if (j.is_string())
    out = j.get<std::string>();
  else
    r.Fail(at, "not a string");
}

// A record declared with TW_JSON_STRICT_RECORD.
template <typename T>
auto Read(const Json& j, T& out, Reader& r, const std::string& at) -> decltype(ReadStrict(j, out, r, at)) {
  return ReadStrict(j, out, r, at);
}

template <typename T>
void Read(const Json& j, std::vector<T>& out, Reader& r, const std::string& at) {
  if (!j.is_array()) {
    r.Fail(at, "not an array");
    return;
  }
  out.clear();
  out.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) Read(j[i], out[i], r, at + "[" + std::to_string(i) + "]");
}

template <typename T>
void Field(const Json& j, const char* key, T& out, Reader& r, const std::string& at) {
  auto it = j.find(key);
  if (it == j.end())
    r.Fail(Join(at, key), "missing");
  else
    Read(*it, out, r, Join(at, key));
}

inline void NoOtherFields(const Json& j, std::initializer_list<std::string_view> fields, Reader& r,
                          const std::string& at) {
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(fields.begin(), fields.end(), it.key()) == fields.end())
      r.Fail(Join(at, it.key()), "unknown field");
}

}  // namespace strict

#define TW_JSON_STRICT_ONE(field) ::tw::strict::Field(j, #field, r.field, reader, at);
#define TW_JSON_STRICT_NAME(field) #field,

// Declares the strict reader of a record (beside TW_JSON_RECORD): every field must be present and
// of its type, and no other key may be.
#define TW_JSON_STRICT_RECORD(Type, ...)                                                               \
  inline void ReadStrict(const ::tw::Json& j, Type& r, ::tw::strict::Reader& reader,                   \
                         const std::string& at) {                                                      \
    if (!j.is_object()) {                                                                              \
      reader.Fail(at, "not an object");                                                                \
      return;                                                                                          \
    }                                                                                                  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_JSON_STRICT_ONE, __VA_ARGS__))                         \
    ::tw::strict::NoOtherFields(                                                                       \
        j, {NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TW_JSON_STRICT_NAME, __VA_ARGS__))}, reader, at); \
  }

// What any JSON the game reads may be: a document past these is refused before it is built (copying,
// comparing or writing out a document recurses once per level, so a deep one would overflow the
// stack; a huge text would go on into every line that quotes it). The game's own files nest 13 deep
// and hold texts of under 100 bytes.
inline constexpr size_t kJsonMaxDepth = 64;
inline constexpr size_t kJsonMaxTextBytes = 64u << 10;  // one string (or key)
inline constexpr size_t kJsonMaxBytes = 16u << 20;      // the whole text

// Parses text; nullopt when it is not JSON or passes a limit above, with the reason in `why` ("not
// valid JSON at byte 12", "nested deeper than 64 levels", ...) for the caller's error line.
std::optional<Json> ParseJson(std::string_view text, std::string* why = nullptr);

// Reads a whole file of at most `maxBytes`; nullopt with the reason in `why` when it is missing,
// unreadable or larger.
std::optional<std::string> ReadFileText(const std::string& path, std::string* why = nullptr,
                                        size_t maxBytes = kJsonMaxBytes);

// A data table that is a JSON array of rows, each read by `row(json, out, reader, "row N")`: the rows,
// or nullopt with every fault in `errors` (one bad row refuses the whole table). `table` names it in
// the messages ("level table Level").
template <typename T, typename RowFn>
std::optional<std::vector<T>> ReadRows(std::string_view text, const std::string& table,
                                       std::vector<std::string>& errors, RowFn row) {
  strict::Reader r(table);
  auto j = ParseJson(text);
  if (!j || !j->is_array()) {
    r.Fail("", "not a JSON array of rows");
    errors = r.errors();
    return std::nullopt;
  }
  if (j->empty()) r.Fail("", "no rows");
  std::vector<T> rows(j->size());
  for (size_t i = 0; i < j->size(); ++i) row((*j)[i], rows[i], r, "row " + std::to_string(i + 1));
  if (!r.ok()) {
    errors = r.errors();
    return std::nullopt;
  }
  return rows;
}

// Logs the faults of a refused table: the first 20 as they are, the rest counted on one more line
// that reads `lead`, the count, then `trail`.
inline void LogRowFaults(const std::vector<std::string>& errors, std::string_view lead,
                         std::string_view trail) {
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < errors.size() && i < kShown; ++i) Log::Error(errors[i]);
  if (errors.size() > kShown)
    Log::Error(std::string(lead) + std::to_string(errors.size() - kShown) + std::string(trail));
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
