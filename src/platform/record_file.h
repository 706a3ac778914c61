// Record files: one [MS-NRBF] object-graph stream per file, described once per record, written atomically.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tw {

// ---------------------------------------------------------------------------------------------------
// Describing a record
//
// Each record type says once, next to its definition, how it looks in a file: its class name and
// its members in declaration order. The description is found through RecordDescOf(RecordTag<T>),
// declared in the record's own namespace (found by argument-dependent lookup):
//
//   struct LevelStar { int32_t id = 0; int32_t star = 0; };
//   struct MapModels {
//     std::vector<LevelStar> levels;
//     std::vector<int32_t> chestOpened;
//     std::string lastMap;
//     std::optional<LevelStar> best;            // may be null in the file
//     AvatarType kind = AvatarType::avatar;     // enums carry their class name
//   };
//
//   inline const RecordDesc& RecordDescOf(RecordTag<LevelStar>) {
//     static const RecordDesc d = RecordLayout<LevelStar>("LevelStar")
//                                     .Field("id", &LevelStar::id)
//                                     .Field("star", &LevelStar::star);
//     return d;
//   }
//   inline const RecordDesc& RecordDescOf(RecordTag<MapModels>) {
//     static const RecordDesc d = RecordLayout<MapModels>("MapModels")
//                                     .Field("levels", &MapModels::levels)
//                                     .Field("chestOpened", &MapModels::chestOpened)
//                                     .Field("lastMap", &MapModels::lastMap)
//                                     .Field("best", &MapModels::best)
//                                     .Field("kind", &MapModels::kind, "AvatarType");
//     return d;
//   }
//
//   // Saving and loading (owners keep the path: persistent folder + "/MapCache.dat"):
//   MapModels models;
//   if (RecordFile::Load(path, models) != LoadResult::Loaded) { /* build the default, maybe save */ }
//   RecordFile::Save(path, models);
//
// Member types: int32_t, int64_t, bool, float, double, std::string, an enum whose underlying type is
// 32-bit (give its class name), a nested record, std::optional of a record (null when empty), and
// std::vector of int32_t, int64_t, float, double, std::string or a record (written as the platform's
// generic list class with its `_items`, `_size` and `_version` members). Nested records and lists are
// separate objects referenced from their parent, as the format does for reference types; enums are
// inline value types with their "value__" member. Class names are written as given; the library of
// game classes is "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
//
// Reading is strict about what it expects and lenient about what it can do without: the root and
// every nested object must have the expected class and each known member the expected type, but
// members this build does not know are tolerated and missing ones keep the record's defaults, so
// files of earlier and later builds still load. Classes and enums are matched by their name without
// namespace or assembly ("Game.Records.UserData" in any library is a UserData). A record that keeps
// a RecordExtras member (OtherMembers below) holds the members it does not know, whole with what
// they reference, and writes them back after its own; other records drop them. A null record member
// keeps its default, a null string reads as "", a null list as empty. Anything else unexpected makes
// the file Damaged; nothing is allocated from an unchecked size.
//
// A whole file may also be a list: RecordFile::Save(path, std::vector<Entry>{...}) writes the
// platform's generic list as the root object, and Load reads it back.
// ---------------------------------------------------------------------------------------------------

// Members of a record read from a file that this build does not know, kept to be written back
// unchanged when the record is saved (a later build's additions survive a run of this one). Copies
// share the read-only contents.
class RecordExtras {
 public:
  struct Members;  // the codec's own
  bool empty() const { return !members; }
  // How many members are kept.
  size_t size() const;
  bool operator==(const RecordExtras& other) const;

  std::shared_ptr<const Members> members;
};

enum class FieldKind : uint8_t {
  Int32,
  Int64,
  Bool,
  Float,
  Double,
  String,
  Enum,
  Record,
  OptionalRecord,
  List
};

class RecordDesc;

template <typename T>
struct RecordTag {};

// Type-erased description of one member; built by RecordLayout, read by the codec.
struct FieldDesc {
  std::string name;
  FieldKind kind = FieldKind::Int32;
  FieldKind element = FieldKind::Int32;     // List: the kind of its items
  std::string enumName;                     // Enum: the enum's class name
  const RecordDesc& (*record)() = nullptr;  // Record, OptionalRecord, List of Record
  void* (*access)(void* record, const FieldDesc& self) = nullptr;
  // How the member sits inside its record (a pointer-to-member, stored as raw bytes).
  alignas(std::max_align_t) unsigned char memberPtr[2 * sizeof(void*)] = {};
  // OptionalRecord
  bool (*optHas)(const void*) = nullptr;
  const void* (*optGet)(const void*) = nullptr;
  void* (*optEmplace)(void*) = nullptr;
  void (*optReset)(void*) = nullptr;
  // List
  size_t (*listSize)(const void*) = nullptr;
  const void* (*listAt)(const void*, size_t) = nullptr;
  void (*listResize)(void*, size_t) = nullptr;
  void* (*listAtMut)(void*, size_t) = nullptr;

  void* In(void* record) const { return access(record, *this); }
  const void* In(const void* record) const { return access(const_cast<void*>(record), *this); }
};

class RecordDesc {
 public:
  RecordDesc() = default;
  explicit RecordDesc(std::string className) : className_(std::move(className)) {}
  const std::string& ClassName() const { return className_; }
  const std::vector<FieldDesc>& Fields() const { return fields_; }
  const FieldDesc* FindField(std::string_view name) const {
    for (const auto& f : fields_)
      if (f.name == name) return &f;
    return nullptr;
  }
  void AddField(FieldDesc f) { fields_.push_back(std::move(f)); }

  // Where the record keeps the members it does not know; null when it drops them.
  RecordExtras* Others(void* record) const { return others_ ? others_(record, *this) : nullptr; }
  const RecordExtras* Others(const void* record) const { return Others(const_cast<void*>(record)); }
  template <typename T>
  void SetOthers(RecordExtras T::*member) {
    static_assert(sizeof(member) <= sizeof(othersPtr_));
    std::memcpy(othersPtr_, &member, sizeof(member));
    others_ = [](void* record, const RecordDesc& self) -> RecordExtras* {
      RecordExtras T::*m;
      std::memcpy(&m, self.othersPtr_, sizeof(m));
      return &(static_cast<T*>(record)->*m);
    };
  }

 private:
  std::string className_;
  std::vector<FieldDesc> fields_;
  RecordExtras* (*others_)(void* record, const RecordDesc& self) = nullptr;
  alignas(std::max_align_t) unsigned char othersPtr_[2 * sizeof(void*)] = {};
};

namespace record_detail {

template <typename T>
concept Described = requires {
  { RecordDescOf(RecordTag<T>{}) } -> std::same_as<const RecordDesc&>;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Inner = T;
};

template <typename T>
constexpr bool kPrimitive = std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                            std::is_same_v<T, bool> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <typename T>
constexpr FieldKind PrimitiveKind() {
  if constexpr (std::is_same_v<T, int32_t>) return FieldKind::Int32;
  if constexpr (std::is_same_v<T, int64_t>) return FieldKind::Int64;
  if constexpr (std::is_same_v<T, bool>) return FieldKind::Bool;
  if constexpr (std::is_same_v<T, float>) return FieldKind::Float;
  return FieldKind::Double;
}

template <typename T>
const RecordDesc& DescOf() {
  return RecordDescOf(RecordTag<T>{});
}

}  // namespace record_detail

// Builder of a record's description; converts to the RecordDesc it built.
template <typename T>
class RecordLayout {
 public:
  explicit RecordLayout(std::string className) : desc_(std::move(className)) {}

  // A member of a supported type (see above). Enums need `enumName`, their class name in the file.
  template <typename F>
  RecordLayout& Field(std::string name, F T::*member, std::string enumName = {}) {
    using namespace record_detail;
    FieldDesc f;
    f.name = std::move(name);
    static_assert(sizeof(member) <= sizeof(f.memberPtr));
    std::memcpy(f.memberPtr, &member, sizeof(member));
    f.access = [](void* record, const FieldDesc& self) -> void* {
      F T::*m;
      std::memcpy(&m, self.memberPtr, sizeof(m));
      return &(static_cast<T*>(record)->*m);
    };
    if constexpr (kPrimitive<F>) {
      f.kind = PrimitiveKind<F>();
    } else if constexpr (std::is_same_v<F, std::string>) {
      f.kind = FieldKind::String;
    } else if constexpr (std::is_enum_v<F>) {
      static_assert(sizeof(F) == sizeof(int32_t), "enums in records are 32-bit");
      f.kind = FieldKind::Enum;
      f.enumName = std::move(enumName);
    } else if constexpr (IsOptional<F>::value) {
      using R = typename IsOptional<F>::Inner;
      static_assert(Described<R>, "std::optional members hold described records");
      f.kind = FieldKind::OptionalRecord;
      f.record = &DescOf<R>;
      f.optHas = [](const void* p) { return static_cast<const F*>(p)->has_value(); };
      f.optGet = [](const void* p) -> const void* { return &**static_cast<const F*>(p); };
      f.optEmplace = [](void* p) -> void* { return &static_cast<F*>(p)->emplace(); };
      f.optReset = [](void* p) { static_cast<F*>(p)->reset(); };
    } else if constexpr (IsVector<F>::value) {
      using E = typename IsVector<F>::Inner;
      f.kind = FieldKind::List;
      if constexpr (kPrimitive<E>) {
        static_assert(!std::is_same_v<E, bool>, "lists of bool are not supported");
        f.element = PrimitiveKind<E>();
      } else if constexpr (std::is_same_v<E, std::string>) {
        f.element = FieldKind::String;
      } else {
        static_assert(Described<E>, "list items are numbers, strings or described records");
        f.element = FieldKind::Record;
        f.record = &DescOf<E>;
      }
      f.listSize = [](const void* p) { return static_cast<const F*>(p)->size(); };
      f.listAt = [](const void* p, size_t i) -> const void* { return &(*static_cast<const F*>(p))[i]; };
      f.listResize = [](void* p, size_t n) { static_cast<F*>(p)->resize(n); };
      f.listAtMut = [](void* p, size_t i) -> void* { return &(*static_cast<F*>(p))[i]; };
    } else {
      static_assert(Described<F>, "member type not supported by record files");
      f.kind = FieldKind::Record;
      f.record = &DescOf<F>;
    }
    desc_.AddField(std::move(f));
    return *this;
  }

  // The record keeps the members it does not know in `member` and writes them back.
  RecordLayout& OtherMembers(RecordExtras T::*member) {
    desc_.SetOthers(member);
    return *this;
  }

  operator RecordDesc() const { return desc_; }

 private:
  RecordDesc desc_;
};

namespace record_detail {

// A list as the whole file: described through a one-member holder.
template <typename V>
struct ListRoot {
  V items;
};
template <typename V>
const FieldDesc& ListFieldOf() {
  static const RecordDesc d = RecordLayout<ListRoot<V>>("").Field("items", &ListRoot<V>::items);
  return d.Fields()[0];
}

// What a file's root is: a described record, or a list of what lists may hold.
struct RootDesc {
  const RecordDesc* record = nullptr;
  const FieldDesc* list = nullptr;
};
template <typename T>
RootDesc RootOf() {
  if constexpr (IsVector<T>::value)
    return {nullptr, &ListFieldOf<T>()};
  else
    return {&DescOf<T>(), nullptr};
}

}  // namespace record_detail

// ---------------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------------

enum class LoadResult {
  Loaded,      // the record was replaced by what the file holds
  Missing,     // no file; the record is untouched
  Damaged,     // the file was moved aside (one error line); the record is untouched
  Unreadable,  // the file is there but could not be read now (permissions, too many open files, an
               // I/O error): it is left as it is, one error line names it, the record is untouched,
               // and Save refuses to write over it for the rest of the run
};

class RecordFile {
 public:
  // Files larger than this are not record files of ours: they load as Damaged.
  static constexpr size_t kMaxFileBytes = 4u << 20;
  // A class with more members than this is no record of ours (real ones have a few dozen).
  static constexpr size_t kMaxMembers = 4096;

  // Writes the record's stream to a temporary file of a name no other writer uses, beside `path`,
  // syncs it and renames it over `path`, so that a reader sees the old record or the new one, never
  // a mix. False (and an error line) when the file could not be written; the old file is then left
  // as it was. False without a line for a file that loaded as Unreadable in this run.
  template <typename T>
  static bool Save(const std::string& path, const T& record) {
    if (IsHeld(path)) return false;
    return WriteAtomically(path, Encode(record));
  }

  // Reads `path` into `record`. A file that cannot be read as the expected record is moved aside
  // (see KeepDamaged), one error line names it, and Damaged is answered: owners treat Damaged like
  // Missing and build their default record. Unreadable: owners play on their default record for
  // this run and leave the file alone.
  template <typename T>
  static LoadResult Load(const std::string& path, T& record) {
    T fresh{};
    LoadResult r = LoadInto(path, record_detail::RootOf<T>(), &fresh);
    if (r == LoadResult::Loaded) record = std::move(fresh);
    return r;
  }

  // The stream of a record (or a list of them), and back. Decode answers false with a reason when
  // the bytes are not the expected record; `record` is then in an unspecified, valid state. Bytes
  // after the message-end record are ignored.
  template <typename T>
  static std::string Encode(const T& record) {
    return EncodeRoot(record_detail::RootOf<T>(), &record);
  }
  template <typename T>
  static bool Decode(std::string_view bytes, T& record, std::string* error = nullptr) {
    return DecodeRoot(bytes, record_detail::RootOf<T>(), &record, error);
  }

  // Moves a damaged file to "<path>.damaged-<n>", n the first number not yet taken (an earlier one is
  // never overwritten). Answers the new name, or empty when it could not be moved.
  static std::string KeepDamaged(const std::string& path);
  // Temporary file in the same folder, fsync, rename over `path`, fsync of the folder. Temporaries
  // left by writers that were killed are removed on the first write to `path` in a run.
  static bool WriteAtomically(const std::string& path, std::string_view bytes);
  // `path` loaded as Unreadable in this run (a later successful load lifts it).
  static bool IsHeld(const std::string& path);

  static std::string EncodeRoot(record_detail::RootDesc root, const void* record);
  static bool DecodeRoot(std::string_view bytes, record_detail::RootDesc root, void* record,
                         std::string* error);
  static LoadResult LoadInto(const std::string& path, record_detail::RootDesc root, void* record);
};

}  // namespace tw
