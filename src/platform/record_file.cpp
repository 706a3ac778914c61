// The [MS-NRBF] writer and strict reader behind record files, and the atomic file replace.
#include "platform/record_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/durable_writes.h"
#include "platform/log.h"

namespace tw {

// What a record keeps of the members it does not know: the values as read, with the layouts of the
// classes and arrays they reference, enough to write the same members again.
namespace record_raw {

// A member's or an array item's declared type, with its names resolved (libraries by name).
struct RawType {
  uint8_t bt = 2;  // the format's binary type; Object when the class gave no types
  uint8_t prim = 0;
  std::string name;     // SystemClass, Class
  std::string library;  // Class
  bool operator==(const RawType&) const = default;
};

// A class layout or an array's shape, as read. Objects of one layout share it.
struct RawLayout {
  uint8_t record = 0;   // the record type that declared it
  std::string name;     // class
  std::string library;  // class outside the system library
  std::vector<std::string> members;
  std::vector<RawType> types;  // empty for classes without member types
  uint8_t arrayType = 0;       // BinaryArray
  std::vector<int32_t> lengths, lowerBounds;
  RawType item;
  bool operator==(const RawLayout&) const = default;
};

bool SameLayout(const std::shared_ptr<const RawLayout>& a, const std::shared_ptr<const RawLayout>& b) {
  return a == b || (a && b && *a == *b);
}

struct RawValue {
  enum class Kind : uint8_t { Null, Primitive, String, Class, Array } kind = Kind::Null;
  uint8_t prim = 0;
  bool inlined = false;  // written in place in the stream rather than referenced
  std::string data;      // a primitive's bytes as stored, a string's text, a primitive array's items
  std::shared_ptr<const RawLayout> layout;
  int64_t length = 0;            // Array
  std::vector<int64_t> index;    // Array: the positions of the items that are not null
  std::vector<RawValue> values;  // Class: members; Array: the items that are not null
  bool operator==(const RawValue& o) const {
    return kind == o.kind && prim == o.prim && inlined == o.inlined && data == o.data &&
           SameLayout(layout, o.layout) && length == o.length && index == o.index && values == o.values;
  }
};

}  // namespace record_raw

struct RecordExtras::Members {
  std::shared_ptr<const record_raw::RawLayout> layout;  // names and types of the kept members
  std::vector<record_raw::RawValue> values;
};

size_t RecordExtras::size() const { return members ? members->values.size() : 0; }

bool RecordExtras::operator==(const RecordExtras& other) const {
  if (members == other.members) return true;
  if (!members || !other.members) return false;
  return record_raw::SameLayout(members->layout, other.members->layout) &&
         members->values == other.members->values;
}

namespace {

using record_raw::RawLayout;
using record_raw::RawType;
using record_raw::RawValue;

constexpr char kLibraryName[] = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr char kCorlibName[] = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
constexpr char kListPrefix[] = "System.Collections.Generic.List`1[[";

// Record types, binary types and primitive types as numbered by the format.
enum RecordType : uint8_t {
  kSerializedStreamHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
};

enum BinaryType : uint8_t {
  kBtPrimitive = 0,
  kBtString = 1,
  kBtObject = 2,
  kBtSystemClass = 3,
  kBtClass = 4,
  kBtObjectArray = 5,
  kBtStringArray = 6,
  kBtPrimitiveArray = 7,
};

enum PrimitiveType : uint8_t {
  kPtBoolean = 1,
  kPtByte = 2,
  kPtChar = 3,
  kPtDecimal = 5,
  kPtDouble = 6,
  kPtInt16 = 7,
  kPtInt32 = 8,
  kPtInt64 = 9,
  kPtSByte = 10,
  kPtSingle = 11,
  kPtTimeSpan = 12,
  kPtDateTime = 13,
  kPtUInt16 = 14,
  kPtUInt32 = 15,
  kPtUInt64 = 16,
  kPtNull = 17,
  kPtString = 18,
};

// Fixed size of a primitive in bytes; 0 for the variable-length ones (Char, Decimal), -1 for types
// that never stand as a primitive value.
int PrimitiveSize(uint8_t pt) {
  switch (pt) {
    case kPtBoolean:
    case kPtByte:
    case kPtSByte:
      return 1;
    case kPtInt16:
    case kPtUInt16:
      return 2;
    case kPtInt32:
    case kPtUInt32:
    case kPtSingle:
      return 4;
    case kPtInt64:
    case kPtUInt64:
    case kPtDouble:
    case kPtTimeSpan:
    case kPtDateTime:
      return 8;
    case kPtChar:
    case kPtDecimal:
      return 0;
    default:
      return -1;
  }
}

uint8_t PrimitiveOf(FieldKind k) {
  switch (k) {
    case FieldKind::Int32:
      return kPtInt32;
    case FieldKind::Int64:
      return kPtInt64;
    case FieldKind::Bool:
      return kPtBoolean;
    case FieldKind::Float:
      return kPtSingle;
    case FieldKind::Double:
      return kPtDouble;
    default:
      return 0;
  }
}

const char* PrimitiveName(FieldKind k) {
  switch (k) {
    case FieldKind::Int32:
      return "Int32";
    case FieldKind::Int64:
      return "Int64";
    case FieldKind::Bool:
      return "Boolean";
    case FieldKind::Float:
      return "Single";
    case FieldKind::Double:
      return "Double";
    case FieldKind::String:
      return "String";
    default:
      return "?";
  }
}

// A class's name without its namespace, enclosing class or assembly: "Game.Records.UserData, Game"
// and "UserData" name the same record.
std::string_view ShortName(std::string_view name) {
  name = name.substr(0, name.find_first_of(",["));
  const size_t dot = name.find_last_of(".+");
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// The generic argument of a list, as the platform names it: "System.Int32" or our class name.
std::string ListArgument(const FieldDesc& f) {
  if (f.element == FieldKind::Record) return f.record().ClassName();
  return std::string("System.") + PrimitiveName(f.element);
}

std::string ListClassName(const FieldDesc& f) {
  const bool ours = f.element == FieldKind::Record;
  return kListPrefix + ListArgument(f) + ", " + (ours ? kLibraryName : kCorlibName) + "]]";
}

// ------------------------------------------------------------------------------------------------
// Writing
// ------------------------------------------------------------------------------------------------

class Encoder {
 public:
  std::string Run(record_detail::RootDesc root, const void* record) {
    U8(kSerializedStreamHeader);
    I32(1);   // root id
    I32(-1);  // header id
    I32(1);   // major version
    I32(0);   // minor version
    const int32_t id = nextId_++;
    if (root.list)
      queue_.push_back({Pending::List, id, nullptr, root.list, record, nullptr});
    else
      queue_.push_back({Pending::Record, id, root.record, nullptr, record, nullptr});
    // Referenced objects follow their parent in the order they were first referenced.
    while (!queue_.empty()) {
      Pending p = queue_.front();
      queue_.pop_front();
      switch (p.kind) {
        case Pending::Record:
          WriteRecord(p.id, *p.desc, p.ptr);
          break;
        case Pending::List:
          WriteList(p.id, *p.field, p.ptr);
          break;
        case Pending::Array:
          WriteArray(p.id, *p.field, p.ptr);
          break;
        case Pending::Raw:
          WriteRawObject(p.id, *p.raw);
          break;
      }
    }
    U8(kMessageEnd);
    return std::move(out_);
  }

 private:
  struct Pending {
    enum Kind { Record, List, Array, Raw } kind;
    int32_t id;
    const RecordDesc* desc;
    const FieldDesc* field;
    const void* ptr;
    const RawValue* raw;
  };

  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Lps(std::string_view s) {
    size_t n = s.size();
    do {
      uint8_t b = n & 0x7f;
      n >>= 7;
      if (n) b |= 0x80;
      U8(b);
    } while (n);
    out_.append(s);
  }

  // The id of a library, written the first time it is needed. Only between two records: a library
  // record must not land inside another record.
  int32_t Library(const std::string& name) {
    auto it = libraries_.find(name);
    if (it != libraries_.end()) return it->second;
    const int32_t id = nextId_++;
    libraries_.emplace(name, id);
    U8(kBinaryLibrary);
    I32(id);
    Lps(name);
    return id;
  }
  void EnsureLibrary() {
    if (!libraryId_) libraryId_ = Library(kLibraryName);
  }
  // The libraries that a layout's member types name, written before the record that uses them.
  std::vector<int32_t> TypeLibraries(const std::vector<RawType>& types) {
    std::vector<int32_t> ids(types.size(), 0);
    for (size_t i = 0; i < types.size(); ++i)
      if (types[i].bt == kBtClass) ids[i] = Library(types[i].library);
    return ids;
  }
  void RawTypeInfo(const RawType& t, int32_t library) {
    switch (t.bt) {
      case kBtPrimitive:
      case kBtPrimitiveArray:
        U8(t.prim);
        break;
      case kBtSystemClass:
        Lps(t.name);
        break;
      case kBtClass:
        Lps(t.name);
        I32(library);
        break;
      default:
        break;
    }
  }

  void WritePrimitive(FieldKind k, const void* p) {
    switch (k) {
      case FieldKind::Int32:
        I32(*static_cast<const int32_t*>(p));
        break;
      case FieldKind::Int64:
        U64(static_cast<uint64_t>(*static_cast<const int64_t*>(p)));
        break;
      case FieldKind::Bool:
        U8(*static_cast<const bool*>(p) ? 1 : 0);
        break;
      case FieldKind::Float:
        U32(std::bit_cast<uint32_t>(*static_cast<const float*>(p)));
        break;
      case FieldKind::Double:
        U64(std::bit_cast<uint64_t>(*static_cast<const double*>(p)));
        break;
      default:
        break;
    }
  }

  // Equal strings are written once and referenced after, as the format allows.
  void WriteString(const std::string& s) {
    auto it = strings_.find(s);
    if (it != strings_.end()) {
      U8(kMemberReference);
      I32(it->second);
      return;
    }
    const int32_t id = nextId_++;
    strings_.emplace(s, id);
    U8(kBinaryObjectString);
    I32(id);
    Lps(s);
  }

  void Reference(Pending::Kind kind, const RecordDesc* desc, const FieldDesc* field, const void* ptr,
                 const RawValue* raw = nullptr) {
    const int32_t id = nextId_++;
    U8(kMemberReference);
    I32(id);
    queue_.push_back({kind, id, desc, field, ptr, raw});
  }

  // Enums are value types: written inline, as a class with the single member "value__".
  void WriteEnum(const std::string& name, int32_t value) {
    const int32_t id = nextId_++;
    auto it = metaIds_.find("enum:" + name);
    if (it != metaIds_.end()) {
      U8(kClassWithId);
      I32(id);
      I32(it->second);
    } else {
      metaIds_.emplace("enum:" + name, id);
      U8(kClassWithMembersAndTypes);
      I32(id);
      Lps(name);
      I32(1);
      Lps("value__");
      U8(kBtPrimitive);
      U8(kPtInt32);
      I32(libraryId_);
    }
    I32(value);
  }

  static const std::string& LayoutKey(std::string& key, const void* a, const void* b) {
    key =
        std::to_string(reinterpret_cast<uintptr_t>(a)) + ":" + std::to_string(reinterpret_cast<uintptr_t>(b));
    return key;
  }

  void WriteRecord(int32_t id, const RecordDesc& desc, const void* record) {
    EnsureLibrary();
    const RecordExtras* others = desc.Others(record);
    const RecordExtras::Members* kept = others && others->members ? others->members.get() : nullptr;
    const RawLayout* keptLayout = kept ? kept->layout.get() : nullptr;
    std::string key;
    LayoutKey(key, &desc, keptLayout);
    auto it = metaIds_.find(key);
    if (it != metaIds_.end()) {
      U8(kClassWithId);
      I32(id);
      I32(it->second);
    } else {
      const std::vector<int32_t> keptLibraries =
          keptLayout ? TypeLibraries(keptLayout->types) : std::vector<int32_t>{};
      metaIds_.emplace(key, id);
      const auto& fields = desc.Fields();
      const size_t keptCount = keptLayout ? keptLayout->members.size() : 0;
      U8(kClassWithMembersAndTypes);
      I32(id);
      Lps(desc.ClassName());
      I32(static_cast<int32_t>(fields.size() + keptCount));
      for (const auto& f : fields) Lps(f.name);
      for (size_t i = 0; i < keptCount; ++i) Lps(keptLayout->members[i]);
      for (const auto& f : fields) {
        switch (f.kind) {
          case FieldKind::String:
            U8(kBtString);
            break;
          case FieldKind::Enum:
          case FieldKind::Record:
          case FieldKind::OptionalRecord:
            U8(kBtClass);
            break;
          case FieldKind::List:
            U8(kBtSystemClass);
            break;
          default:
            U8(kBtPrimitive);
            break;
        }
      }
      for (size_t i = 0; i < keptCount; ++i) U8(KeptType(*keptLayout, i).bt);
      for (const auto& f : fields) {
        switch (f.kind) {
          case FieldKind::String:
            break;
          case FieldKind::Enum:
            Lps(f.enumName);
            I32(libraryId_);
            break;
          case FieldKind::Record:
          case FieldKind::OptionalRecord:
            Lps(f.record().ClassName());
            I32(libraryId_);
            break;
          case FieldKind::List:
            Lps(ListClassName(f));
            break;
          default:
            U8(PrimitiveOf(f.kind));
            break;
        }
      }
      for (size_t i = 0; i < keptCount; ++i)
        RawTypeInfo(KeptType(*keptLayout, i), keptLibraries.empty() ? 0 : keptLibraries[i]);
      I32(libraryId_);
    }
    for (const auto& f : desc.Fields()) {
      const void* p = f.In(record);
      switch (f.kind) {
        case FieldKind::String:
          WriteString(*static_cast<const std::string*>(p));
          break;
        case FieldKind::Enum: {
          int32_t v;
          std::memcpy(&v, p, sizeof v);
          WriteEnum(f.enumName, v);
          break;
        }
        case FieldKind::Record:
          Reference(Pending::Record, &f.record(), nullptr, p);
          break;
        case FieldKind::OptionalRecord:
          if (f.optHas(p))
            Reference(Pending::Record, &f.record(), nullptr, f.optGet(p));
          else
            U8(kObjectNull);
          break;
        case FieldKind::List:
          Reference(Pending::List, nullptr, &f, p);
          break;
        default:
          WritePrimitive(f.kind, p);
          break;
      }
    }
    if (kept)
      for (size_t i = 0; i < kept->values.size(); ++i)
        WriteMemberValue(KeptType(*keptLayout, i), kept->values[i]);
  }

  // Kept members of a class read without member types are written as objects: any value may stand there.
  static const RawType& KeptType(const RawLayout& layout, size_t i) {
    static const RawType object{};
    return layout.types.empty() ? object : layout.types[i];
  }

  void WriteMemberValue(const RawType& type, const RawValue& v) {
    if (type.bt == kBtPrimitive)
      out_.append(v.data);  // as read: the reader made sure it is of this type
    else
      WriteValueRecord(v);
  }

  // One record standing as a member value or an array item.
  void WriteValueRecord(const RawValue& v) {
    switch (v.kind) {
      case RawValue::Kind::Null:
        U8(kObjectNull);
        break;
      case RawValue::Kind::Primitive:
        U8(kMemberPrimitiveTyped);
        U8(v.prim);
        out_.append(v.data);
        break;
      case RawValue::Kind::String:
        WriteString(v.data);
        break;
      case RawValue::Kind::Class:
      case RawValue::Kind::Array:
        if (v.inlined)
          WriteRawObject(nextId_++, v);
        else
          Reference(Pending::Raw, nullptr, nullptr, nullptr, &v);
        break;
    }
  }

  void WriteNulls(int64_t n) {
    while (n > 0) {
      if (n == 1) {
        U8(kObjectNull);
        return;
      }
      const auto run = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
      if (run < 256) {
        U8(kObjectNullMultiple256);
        U8(static_cast<uint8_t>(run));
      } else {
        U8(kObjectNullMultiple);
        I32(run);
      }
      n -= run;
    }
  }

  void WriteRawItems(const RawValue& v) {
    int64_t at = 0;
    for (size_t k = 0; k < v.values.size(); ++k) {
      WriteNulls(v.index[k] - at);
      WriteValueRecord(v.values[k]);
      at = v.index[k] + 1;
    }
    WriteNulls(v.length - at);
  }

  // A kept class or array object, as it was read (new ids, same contents).
  void WriteRawObject(int32_t id, const RawValue& v) {
    const RawLayout& l = *v.layout;
    if (v.kind == RawValue::Kind::Class) {
      const bool system = l.record == kSystemClassWithMembers || l.record == kSystemClassWithMembersAndTypes;
      const bool typed = !l.types.empty();
      std::string key;
      LayoutKey(key, &l, nullptr);
      auto it = metaIds_.find(key);
      if (it != metaIds_.end()) {
        U8(kClassWithId);
        I32(id);
        I32(it->second);
      } else {
        const std::vector<int32_t> typeLibraries = TypeLibraries(l.types);
        const int32_t library = system ? 0 : Library(l.library);
        metaIds_.emplace(key, id);
        U8(l.record);
        I32(id);
        Lps(l.name);
        I32(static_cast<int32_t>(l.members.size()));
        for (const auto& m : l.members) Lps(m);
        if (typed) {
          for (const auto& t : l.types) U8(t.bt);
          for (size_t i = 0; i < l.types.size(); ++i) RawTypeInfo(l.types[i], typeLibraries[i]);
        }
        if (!system) I32(library);
      }
      for (size_t i = 0; i < v.values.size(); ++i) WriteMemberValue(KeptType(l, i), v.values[i]);
      return;
    }
    switch (l.record) {
      case kArraySinglePrimitive:
        U8(kArraySinglePrimitive);
        I32(id);
        I32(static_cast<int32_t>(v.length));
        U8(l.item.prim);
        out_.append(v.data);
        break;
      case kArraySingleObject:
      case kArraySingleString:
        U8(l.record);
        I32(id);
        I32(static_cast<int32_t>(v.length));
        WriteRawItems(v);
        break;
      default: {  // BinaryArray
        const int32_t library = l.item.bt == kBtClass ? Library(l.item.library) : 0;
        U8(kBinaryArray);
        I32(id);
        U8(l.arrayType);
        I32(static_cast<int32_t>(l.lengths.size()));
        for (int32_t n : l.lengths) I32(n);
        for (int32_t b : l.lowerBounds) I32(b);
        U8(l.item.bt);
        RawTypeInfo(l.item, library);
        if (l.item.bt == kBtPrimitive)
          out_.append(v.data);
        else
          WriteRawItems(v);
        break;
      }
    }
  }

  void WriteList(int32_t id, const FieldDesc& f, const void* list) {
    if (f.element == FieldKind::Record) EnsureLibrary();
    const std::string name = ListClassName(f);
    auto it = metaIds_.find(name);
    if (it != metaIds_.end()) {
      U8(kClassWithId);
      I32(id);
      I32(it->second);
    } else {
      metaIds_.emplace(name, id);
      U8(kSystemClassWithMembersAndTypes);
      I32(id);
      Lps(name);
      I32(3);
      Lps("_items");
      Lps("_size");
      Lps("_version");
      if (f.element == FieldKind::Record)
        U8(kBtClass);
      else if (f.element == FieldKind::String)
        U8(kBtStringArray);
      else
        U8(kBtPrimitiveArray);
      U8(kBtPrimitive);
      U8(kBtPrimitive);
      if (f.element == FieldKind::Record) {
        Lps(f.record().ClassName() + "[]");
        I32(libraryId_);
      } else if (f.element != FieldKind::String) {
        U8(PrimitiveOf(f.element));
      }
      U8(kPtInt32);
      U8(kPtInt32);
    }
    const auto size = static_cast<int32_t>(f.listSize(list));
    Reference(Pending::Array, nullptr, &f, list);
    I32(size);
    I32(size);  // _version: any value; the number of additions is what the platform would show
  }

  void WriteArray(int32_t id, const FieldDesc& f, const void* list) {
    const size_t n = f.listSize(list);
    if (f.element == FieldKind::Record) {
      EnsureLibrary();
      U8(kBinaryArray);
      I32(id);
      U8(0);   // single
      I32(1);  // rank
      I32(static_cast<int32_t>(n));
      U8(kBtClass);
      Lps(f.record().ClassName());
      I32(libraryId_);
      for (size_t i = 0; i < n; ++i) Reference(Pending::Record, &f.record(), nullptr, f.listAt(list, i));
    } else if (f.element == FieldKind::String) {
      U8(kArraySingleString);
      I32(id);
      I32(static_cast<int32_t>(n));
      for (size_t i = 0; i < n; ++i) WriteString(*static_cast<const std::string*>(f.listAt(list, i)));
    } else {
      U8(kArraySinglePrimitive);
      I32(id);
      I32(static_cast<int32_t>(n));
      U8(PrimitiveOf(f.element));
      for (size_t i = 0; i < n; ++i) WritePrimitive(f.element, f.listAt(list, i));
    }
  }

  std::string out_;
  int32_t nextId_ = 1;
  int32_t libraryId_ = 0;
  std::unordered_map<std::string, int32_t> libraries_;
  std::unordered_map<std::string, int32_t> strings_;
  std::unordered_map<std::string, int32_t> metaIds_;  // what a ClassWithId refers back to
  std::deque<Pending> queue_;
};

// ------------------------------------------------------------------------------------------------
// Reading: the stream is first parsed into a table of objects (every size checked against the bytes
// that remain), then bound to the expected record from the root down.
// ------------------------------------------------------------------------------------------------

constexpr int kMaxDepth = 64;
constexpr int64_t kMaxArrayItems = 1 << 20;  // null runs let a few bytes stand for many items
// Repeated references to one long string must not multiply it in memory.
constexpr size_t kMaxStringBytes = 4 * RecordFile::kMaxFileBytes;
// Values kept of members this build does not know, over the whole file.
constexpr size_t kMaxKeptValues = 1 << 20;

struct Val {
  enum class Kind : uint8_t { Null, Primitive, Ref } kind = Kind::Null;
  uint8_t prim = 0;
  int32_t ref = 0;
  uint64_t bits = 0;     // fixed-size primitives, little-endian value
  std::string_view raw;  // a primitive's bytes as stored
};

struct Meta {
  uint8_t record = 0;  // the record type that declared it
  std::string_view name;
  int32_t library = 0;  // classes outside the system library
  std::vector<std::string_view> members;
  bool typed = false;
  std::vector<uint8_t> types;
  std::vector<uint8_t> prims;
  std::vector<std::string_view> typeNames;  // SystemClass and Class members
  std::vector<int32_t> typeLibraries;       // Class members
};

struct Obj {
  enum class Kind : uint8_t { String, Class, Array } kind = Kind::String;
  std::string_view text;  // String
  int32_t meta = -1;      // Class
  std::vector<Val> values;
  // Array
  uint8_t record = 0;  // the record type that declared it
  uint8_t arrayType = 0;
  std::vector<int32_t> lengths, lowerBounds;  // BinaryArray
  bool single = false;  // one dimension, lower bound 0
  int64_t length = 0;
  uint8_t itemType = kBtObject;
  uint8_t itemPrim = 0;
  std::string_view itemName;
  int32_t itemLibrary = 0;
  std::string_view raw;                        // primitive items as stored
  std::vector<std::pair<int64_t, Val>> items;  // other items that are not null, by index
  bool inlined = false;                        // stood in place as a value rather than at the top level
  bool bound = false;
};

class Parser {
 public:
  explicit Parser(std::string_view bytes)
      : p_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(p_ + bytes.size()) {}

  bool Parse() {
    uint8_t type;
    if (!U8(type)) return false;
    if (type != kSerializedStreamHeader) return Fail("no stream header");
    int32_t headerId, major, minor;
    if (!I32(rootId_) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
    if (major != 1 || minor != 0) return Fail("unknown format version");
    bool ended = false;
    while (!ended) {
      Val v;
      int64_t run = 0;
      if (!ReadRecord(Ctx::TopLevel, 0, v, run, ended)) return false;
    }
    return true;  // whatever follows the message end is not ours to read
  }

  const std::string& Error() const { return error_; }
  int32_t RootId() const { return rootId_; }
  Obj* Find(int32_t id) {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : &objects_[it->second];
  }
  const Meta& MetaOf(const Obj& o) const { return metas_[static_cast<size_t>(o.meta)]; }
  const std::vector<Meta>& metas() const { return metas_; }
  // The assembly a library id names; ours when the stream never named it.
  std::string LibraryName(int32_t id) const {
    auto it = libraries_.find(id);
    return it == libraries_.end() ? std::string(kLibraryName) : std::string(it->second);
  }

 private:
  enum class Ctx { TopLevel, Member, ArrayItem };

  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  bool Need(size_t n) { return n <= Left() || Fail("truncated"); }
  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = *p_++;
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Need(4)) return false;
    v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Bits(size_t n, uint64_t& v) {
    if (!Need(n)) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(p_[i]) << (8 * i);
    p_ += n;
    return true;
  }
  bool Count(int32_t& v, const char* what) {
    if (!I32(v)) return false;
    return v >= 0 || Fail(std::string("negative ") + what);
  }
  // Length-prefixed string: 7 bits per byte, at most 5 bytes, at most 2^31 - 1.
  bool Lps(std::string_view& s) {
    uint32_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b;
      if (!U8(b)) return false;
      if (i == 4 && (b & 0xf8)) return Fail("bad string length");
      len |= uint32_t(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (!Need(len)) return false;
    s = std::string_view(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    return true;
  }

  bool Register(int32_t id, Obj&& o) {
    if (!ids_.emplace(id, objects_.size()).second)
      return Fail("object id " + std::to_string(id) + " repeated");
    objects_.push_back(std::move(o));
    return true;
  }

  bool Primitive(uint8_t pt, Val& v) {
    const uint8_t* start = p_;
    if (!PrimitiveBytes(pt, v)) return false;
    v.raw = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
    return true;
  }

  bool PrimitiveBytes(uint8_t pt, Val& v) {
    v.kind = Val::Kind::Primitive;
    v.prim = pt;
    const int size = PrimitiveSize(pt);
    if (size > 0) return Bits(static_cast<size_t>(size), v.bits);
    if (pt == kPtDecimal) {
      std::string_view s;
      return Lps(s);
    }
    if (pt == kPtChar) {  // one UTF-8 encoded character
      uint8_t lead;
      if (!U8(lead)) return false;
      size_t more = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : 9;
      if (more == 9) return Fail("bad character");
      return Need(more) && (p_ += more, true);
    }
    return Fail("bad primitive type " + std::to_string(pt));
  }

  bool ClassInfo(int32_t& id, Meta& m) {
    int32_t count;
    if (!I32(id) || !Lps(m.name) || !Count(count, "member count")) return false;
    if (static_cast<size_t>(count) > RecordFile::kMaxMembers)
      return Fail("class " + std::string(m.name.substr(0, 64)) + " has " + std::to_string(count) +
                  " members");
    if (static_cast<size_t>(count) > Left()) return Fail("truncated");
    m.members.resize(static_cast<size_t>(count));
    for (auto& name : m.members)
      if (!Lps(name)) return false;
    std::unordered_set<std::string_view> seen;
    seen.reserve(m.members.size());
    for (std::string_view name : m.members)
      if (!seen.insert(name).second) return Fail("member " + std::string(name.substr(0, 64)) + " repeated");
    return true;
  }

  // Binary type and its additional information (member types, array item types).
  bool TypeInfo(uint8_t bt, uint8_t& prim, std::string_view& name, int32_t& library) {
    switch (bt) {
      case kBtPrimitive:
      case kBtPrimitiveArray:
        if (!U8(prim)) return false;
        if (PrimitiveSize(prim) < 0) return Fail("bad primitive type " + std::to_string(prim));
        return true;
      case kBtSystemClass:
        return Lps(name);
      case kBtClass:
        return Lps(name) && I32(library);
      case kBtString:
      case kBtObject:
      case kBtObjectArray:
      case kBtStringArray:
        return true;
      default:
        return Fail("bad binary type " + std::to_string(bt));
    }
  }

  bool MemberTypes(Meta& m) {
    m.typed = true;
    m.types.resize(m.members.size());
    m.prims.assign(m.members.size(), 0);
    m.typeNames.assign(m.members.size(), {});
    m.typeLibraries.assign(m.members.size(), 0);
    for (auto& t : m.types)
      if (!U8(t)) return false;
    for (size_t i = 0; i < m.types.size(); ++i)
      if (!TypeInfo(m.types[i], m.prims[i], m.typeNames[i], m.typeLibraries[i])) return false;
    return true;
  }

  bool ClassValues(int32_t id, int32_t metaIndex, int depth, bool inlined) {
    Obj o;
    o.kind = Obj::Kind::Class;
    o.meta = metaIndex;
    o.inlined = inlined;
    const size_t n = metas_[static_cast<size_t>(metaIndex)].members.size();
    o.values.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const Meta& m = metas_[static_cast<size_t>(metaIndex)];  // re-read: nested classes add metas
      if (m.typed && m.types[i] == kBtPrimitive) {
        if (!Primitive(m.prims[i], o.values[i])) return false;
      } else {
        int64_t run = 0;
        bool ended = false;
        if (!ReadRecord(Ctx::Member, depth + 1, o.values[i], run, ended)) return false;
      }
    }
    return Register(id, std::move(o));
  }

  bool NewClass(int32_t id, Meta&& m, int depth, bool inlined) {
    const auto index = static_cast<int32_t>(metas_.size());
    metas_.push_back(std::move(m));
    metaById_[id] = index;  // a later ClassWithId may name this object for its layout
    return ClassValues(id, index, depth, inlined);
  }

  bool Items(Obj& o, int depth) {
    if (o.length > kMaxArrayItems) return Fail("array too long");
    for (int64_t i = 0; i < o.length;) {
      Val v;
      int64_t run = 0;
      bool ended = false;
      if (!ReadRecord(Ctx::ArrayItem, depth + 1, v, run, ended)) return false;
      if (run > 0) {
        if (run > o.length - i) return Fail("null run past the end of an array");
        i += run;
        continue;
      }
      if (v.kind != Val::Kind::Null) o.items.emplace_back(i, v);
      ++i;
    }
    return true;
  }

  bool PrimitiveItems(Obj& o) {
    const int size = PrimitiveSize(o.itemPrim);
    if (size > 0) {
      if (static_cast<uint64_t>(o.length) * static_cast<uint64_t>(size) > Left()) return Fail("truncated");
      o.raw = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(o.length) * size);
      p_ += o.raw.size();
      return true;
    }
    if (static_cast<uint64_t>(o.length) > Left()) return Fail("truncated");
    const uint8_t* start = p_;
    for (int64_t i = 0; i < o.length; ++i) {  // Char and Decimal items: kept as stored, never bound
      Val v;
      if (!Primitive(o.itemPrim, v)) return false;
    }
    o.raw = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
    return true;
  }

  bool ReadRecord(Ctx ctx, int depth, Val& out, int64_t& nullRun, bool& ended) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    uint8_t type;
    for (;;) {
      if (!U8(type)) return false;
      if (type != kBinaryLibrary) break;
      int32_t id;
      std::string_view name;
      if (!I32(id) || !Lps(name)) return false;  // libraries name assemblies; any is accepted
      libraries_[id] = name;
    }
    const bool value = ctx != Ctx::TopLevel;
    int32_t id = 0;
    switch (type) {
      case kClassWithId: {
        int32_t metaId;
        if (!I32(id) || !I32(metaId)) return false;
        auto it = metaById_.find(metaId);
        if (it == metaById_.end()) return Fail("class layout " + std::to_string(metaId) + " not defined");
        if (!ClassValues(id, it->second, depth, value)) return false;
        break;
      }
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes: {
        Meta m;
        m.record = type;
        if (!ClassInfo(id, m)) return false;
        if ((type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes) && !MemberTypes(m))
          return false;
        if ((type == kClassWithMembers || type == kClassWithMembersAndTypes) && !I32(m.library)) return false;
        if (!NewClass(id, std::move(m), depth, value)) return false;
        break;
      }
      case kBinaryObjectString: {
        Obj o;
        if (!I32(id) || !Lps(o.text)) return false;
        if (!Register(id, std::move(o))) return false;
        break;
      }
      case kBinaryArray: {
        Obj o;
        o.kind = Obj::Kind::Array;
        o.record = type;
        o.inlined = value;
        int32_t rank;
        if (!I32(id) || !U8(o.arrayType) || !Count(rank, "array rank")) return false;
        if (o.arrayType > 5) return Fail("bad array type");
        if (rank < 1 || rank > 32) return Fail("bad array rank");
        int64_t total = 1;
        for (int32_t r = 0; r < rank; ++r) {
          int32_t len;
          if (!Count(len, "array length")) return false;
          o.lengths.push_back(len);
          total *= len;
          if (total > kMaxArrayItems * 64) return Fail("array too long");
        }
        bool zeroBounds = true;
        if (o.arrayType >= 3) {
          for (int32_t r = 0; r < rank; ++r) {
            int32_t lb;
            if (!I32(lb)) return false;
            o.lowerBounds.push_back(lb);
            zeroBounds = zeroBounds && lb == 0;
          }
        }
        o.single = rank == 1 && (o.arrayType == 0 || (o.arrayType == 3 && zeroBounds));
        o.length = total;
        if (!U8(o.itemType) || !TypeInfo(o.itemType, o.itemPrim, o.itemName, o.itemLibrary)) return false;
        if (!(o.itemType == kBtPrimitive ? PrimitiveItems(o) : Items(o, depth))) return false;
        if (!Register(id, std::move(o))) return false;
        break;
      }
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString: {
        Obj o;
        o.kind = Obj::Kind::Array;
        o.record = type;
        o.inlined = value;
        o.single = true;
        int32_t len;
        if (!I32(id) || !Count(len, "array length")) return false;
        o.length = len;
        if (type == kArraySinglePrimitive) {
          o.itemType = kBtPrimitive;
          if (!U8(o.itemPrim)) return false;
          if (!PrimitiveItems(o)) return false;
        } else {
          o.itemType = type == kArraySingleString ? kBtString : kBtObject;
          if (!Items(o, depth)) return false;
        }
        if (!Register(id, std::move(o))) return false;
        break;
      }
      case kMemberPrimitiveTyped: {
        if (!value) return Fail("primitive value outside an object");
        uint8_t pt;
        if (!U8(pt)) return false;
        return Primitive(pt, out);
      }
      case kMemberReference:
        if (!value) return Fail("reference outside an object");
        out.kind = Val::Kind::Ref;
        return I32(out.ref);
      case kObjectNull:
        if (!value) return Fail("null outside an object");
        out.kind = Val::Kind::Null;
        return true;
      case kObjectNullMultiple256:
      case kObjectNullMultiple: {
        if (ctx != Ctx::ArrayItem) return Fail("null run outside an array");
        if (type == kObjectNullMultiple256) {
          uint8_t n;
          if (!U8(n)) return false;
          nullRun = n;
        } else {
          int32_t n;
          if (!Count(n, "null count")) return false;
          nullRun = n;
        }
        if (nullRun == 0) return Fail("empty null run");
        return true;
      }
      case kMessageEnd:
        if (value) return Fail("stream ends inside an object");
        ended = true;
        return true;
      case kSerializedStreamHeader:
        return Fail("second stream header");
      default:
        return Fail("unknown record type " + std::to_string(type));
    }
    // An object record standing as a value is a reference to itself.
    out.kind = Val::Kind::Ref;
    out.ref = id;
    return true;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  std::string error_;
  int32_t rootId_ = 0;
  std::vector<Obj> objects_;
  std::vector<Meta> metas_;
  std::unordered_map<int32_t, size_t> ids_;
  std::unordered_map<int32_t, int32_t> metaById_;
  std::unordered_map<int32_t, std::string_view> libraries_;
};

class Binder {
 public:
  explicit Binder(Parser& parser) : p_(parser) {}

  bool Root(record_detail::RootDesc root, void* record) {
    if (root.list) return List(*root.list, record, p_.RootId(), 0, "root");
    return Object(*root.record, record, p_.RootId(), 0, "root");
  }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  bool SpendText(size_t bytes) {
    stringBytes_ += bytes;
    return stringBytes_ <= kMaxStringBytes || Fail("strings repeated beyond any record");
  }

  static RawType TypeOf(const Parser& p, const Meta& m, size_t i) {
    RawType t;
    if (!m.typed) return t;  // Object: values carry their own kind
    t.bt = m.types[i];
    t.prim = m.prims[i];
    t.name.assign(m.typeNames[i]);
    if (t.bt == kBtClass) t.library = p.LibraryName(m.typeLibraries[i]);
    return t;
  }

  std::shared_ptr<const RawLayout> ClassLayout(int32_t metaIndex) {
    auto& slot = classLayouts_[metaIndex];
    if (slot) return slot;
    const Meta& m = p_.metas()[static_cast<size_t>(metaIndex)];
    auto l = std::make_shared<RawLayout>();
    l->record = m.record;
    l->name.assign(m.name);
    if (m.record == kClassWithMembers || m.record == kClassWithMembersAndTypes)
      l->library = p_.LibraryName(m.library);
    l->members.assign(m.members.begin(), m.members.end());
    if (m.typed)
      for (size_t i = 0; i < m.members.size(); ++i) l->types.push_back(TypeOf(p_, m, i));
    slot = std::move(l);
    return slot;
  }

  // A value this build does not bind, copied whole with everything it references.
  bool Keep(const Val& v, RawValue& out, int depth, const std::string& where) {
    if (depth > kMaxDepth) return Fail("records nested too deeply");
    if (++keptValues_ > kMaxKeptValues) return Fail("too many values of unknown members");
    switch (v.kind) {
      case Val::Kind::Null:
        out.kind = RawValue::Kind::Null;
        return true;
      case Val::Kind::Primitive:
        out.kind = RawValue::Kind::Primitive;
        out.prim = v.prim;
        out.data.assign(v.raw);
        return true;
      case Val::Kind::Ref:
        break;
    }
    Obj* o = p_.Find(v.ref);
    if (!o) return Fail(where + ": object " + std::to_string(v.ref) + " missing");
    if (o->kind == Obj::Kind::String) {
      if (!SpendText(o->text.size())) return false;
      out.kind = RawValue::Kind::String;
      out.data.assign(o->text);
      return true;
    }
    if (o->bound) return Fail(where + ": object " + std::to_string(v.ref) + " referenced twice");
    o->bound = true;
    out.inlined = o->inlined;
    if (o->kind == Obj::Kind::Class) {
      out.kind = RawValue::Kind::Class;
      out.layout = ClassLayout(o->meta);
      out.values.resize(o->values.size());
      for (size_t i = 0; i < o->values.size(); ++i)
        if (!Keep(o->values[i], out.values[i], depth + 1, where)) return false;
      return true;
    }
    out.kind = RawValue::Kind::Array;
    auto l = std::make_shared<RawLayout>();
    l->record = o->record;
    l->arrayType = o->arrayType;
    l->lengths = o->lengths;
    l->lowerBounds = o->lowerBounds;
    l->item.bt = o->itemType;
    l->item.prim = o->itemPrim;
    l->item.name.assign(o->itemName);
    if (o->itemType == kBtClass) l->item.library = p_.LibraryName(o->itemLibrary);
    out.layout = std::move(l);
    out.length = o->length;
    if (o->itemType == kBtPrimitive) {
      out.data.assign(o->raw);
      return true;
    }
    out.index.reserve(o->items.size());
    out.values.resize(o->items.size());
    for (size_t k = 0; k < o->items.size(); ++k) {
      out.index.push_back(o->items[k].first);
      if (!Keep(o->items[k].second, out.values[k], depth + 1, where)) return false;
    }
    return true;
  }

  // The members of `o` that `desc` does not know, for a record that keeps them.
  bool KeepOthers(const RecordDesc& desc, const Obj& o, const std::vector<size_t>& unknown,
                  RecordExtras& others, int depth, const std::string& where) {
    others.members.reset();
    // Written back beside the known members, they must still make a class the reader accepts.
    const size_t room = RecordFile::kMaxMembers - std::min(RecordFile::kMaxMembers, desc.Fields().size());
    const size_t count = std::min(unknown.size(), room);
    if (count == 0) return true;
    auto& layout = otherLayouts_[{o.meta, &desc}];
    if (!layout) {
      const Meta& m = p_.MetaOf(o);
      auto l = std::make_shared<RawLayout>();
      for (size_t k = 0; k < count; ++k) {
        const size_t i = unknown[k];
        l->members.emplace_back(m.members[i]);
        l->types.push_back(TypeOf(p_, m, i));  // Object when untyped: how they are written back
      }
      layout = std::move(l);
    }
    auto kept = std::make_shared<RecordExtras::Members>();
    kept->layout = layout;
    kept->values.resize(count);
    for (size_t k = 0; k < count; ++k)
      if (!Keep(o.values[unknown[k]], kept->values[k], depth + 1,
                where + "." + std::string(p_.MetaOf(o).members[unknown[k]])))
        return false;
    others.members = std::move(kept);
    return true;
  }

  Obj* ClassObject(int32_t id, const std::string& where) {
    Obj* o = p_.Find(id);
    if (!o) return Fail(where + ": object " + std::to_string(id) + " missing"), nullptr;
    if (o->kind != Obj::Kind::Class) return Fail(where + ": not an object"), nullptr;
    return o;
  }

  bool Object(const RecordDesc& desc, void* record, int32_t id, int depth, const std::string& where) {
    if (depth > kMaxDepth) return Fail("records nested too deeply");
    Obj* o = ClassObject(id, where);
    if (!o) return false;
    const Meta& m = p_.MetaOf(*o);
    if (ShortName(m.name) != ShortName(desc.ClassName()))
      return Fail(where + ": expected class " + desc.ClassName() + ", found " +
                  std::string(m.name.substr(0, 200)));
    // Our records are trees; a second path to the same object would also let a loop run forever.
    if (o->bound) return Fail(where + ": object " + std::to_string(id) + " referenced twice");
    o->bound = true;
    std::vector<size_t> unknown;
    for (size_t i = 0; i < m.members.size(); ++i) {
      const FieldDesc* f = desc.FindField(m.members[i]);
      if (!f) {  // a member this build does not know
        unknown.push_back(i);
        continue;
      }
      if (!Field(*f, f->In(record), o->values[i], depth, desc.ClassName() + "." + f->name)) return false;
    }
    if (RecordExtras* others = desc.Others(record))
      return KeepOthers(desc, *o, unknown, *others, depth, desc.ClassName());
    return true;
  }

  bool PrimitiveValue(FieldKind k, const Val& v, void* p, const std::string& where) {
    if (v.kind != Val::Kind::Primitive || v.prim != PrimitiveOf(k))
      return Fail(where + ": expected " + PrimitiveName(k));
    StorePrimitive(k, v.bits, p);
    return true;
  }

  static void StorePrimitive(FieldKind k, uint64_t bits, void* p) {
    switch (k) {
      case FieldKind::Int32:
        *static_cast<int32_t*>(p) = static_cast<int32_t>(static_cast<uint32_t>(bits));
        break;
      case FieldKind::Int64:
        *static_cast<int64_t*>(p) = static_cast<int64_t>(bits);
        break;
      case FieldKind::Bool:
        *static_cast<bool*>(p) = bits != 0;
        break;
      case FieldKind::Float:
        *static_cast<float*>(p) = std::bit_cast<float>(static_cast<uint32_t>(bits));
        break;
      case FieldKind::Double:
        *static_cast<double*>(p) = std::bit_cast<double>(bits);
        break;
      default:
        break;
    }
  }

  bool String(const Val& v, std::string& out, const std::string& where) {
    if (v.kind == Val::Kind::Null) {
      out.clear();
      return true;
    }
    Obj* o = v.kind == Val::Kind::Ref ? p_.Find(v.ref) : nullptr;
    if (!o || o->kind != Obj::Kind::String) return Fail(where + ": expected a string");
    if (!SpendText(o->text.size())) return false;
    out.assign(o->text);
    return true;
  }

  bool Enum(const FieldDesc& f, const Val& v, void* p, const std::string& where) {
    int32_t value;
    if (v.kind == Val::Kind::Primitive && v.prim == kPtInt32) {
      value = static_cast<int32_t>(static_cast<uint32_t>(v.bits));
    } else {
      Obj* o = v.kind == Val::Kind::Ref ? ClassObject(v.ref, where) : nullptr;
      if (!o) return Fail(where + ": expected enum " + f.enumName);
      const Meta& m = p_.MetaOf(*o);
      if (ShortName(m.name) != ShortName(f.enumName))
        return Fail(where + ": expected enum " + f.enumName + ", found " +
                    std::string(m.name.substr(0, 200)));
      if (m.members.size() != 1 || m.members[0] != "value__" || o->values[0].kind != Val::Kind::Primitive ||
          o->values[0].prim != kPtInt32)
        return Fail(where + ": enum without a 32-bit value");
      value = static_cast<int32_t>(static_cast<uint32_t>(o->values[0].bits));
    }
    std::memcpy(p, &value, sizeof value);
    return true;
  }

  bool Field(const FieldDesc& f, void* p, const Val& v, int depth, const std::string& where) {
    switch (f.kind) {
      case FieldKind::String:
        return String(v, *static_cast<std::string*>(p), where);
      case FieldKind::Enum:
        return Enum(f, v, p, where);
      case FieldKind::Record:
        if (v.kind == Val::Kind::Null) return true;  // absent: the default stays
        if (v.kind != Val::Kind::Ref) return Fail(where + ": expected " + f.record().ClassName());
        return Object(f.record(), p, v.ref, depth + 1, where);
      case FieldKind::OptionalRecord:
        if (v.kind == Val::Kind::Null) {
          f.optReset(p);
          return true;
        }
        if (v.kind != Val::Kind::Ref) return Fail(where + ": expected " + f.record().ClassName());
        return Object(f.record(), f.optEmplace(p), v.ref, depth + 1, where);
      case FieldKind::List:
        if (v.kind == Val::Kind::Null) {
          f.listResize(p, 0);
          return true;
        }
        if (v.kind != Val::Kind::Ref) return Fail(where + ": expected a list");
        return List(f, p, v.ref, depth, where);
      default:
        return PrimitiveValue(f.kind, v, p, where);
    }
  }

  // The platform's generic list of `argument` (in any namespace and assembly for our classes).
  static bool IsListOf(std::string_view className, std::string_view argument) {
    std::string_view prefix = kListPrefix;
    if (className.substr(0, prefix.size()) != prefix) return false;
    className.remove_prefix(prefix.size());
    const size_t end = className.find_first_of(",]");
    return end != std::string_view::npos && ShortName(className.substr(0, end)) == ShortName(argument);
  }

  bool List(const FieldDesc& f, void* list, int32_t id, int depth, const std::string& where) {
    Obj* o = ClassObject(id, where);
    if (!o) return false;
    const Meta& m = p_.MetaOf(*o);
    const std::string argument = ListArgument(f);
    if (!IsListOf(m.name, argument))
      return Fail(where + ": expected a list of " + argument + ", found " +
                  std::string(m.name.substr(0, 200)));
    if (o->bound) return Fail(where + ": list " + std::to_string(id) + " referenced twice");
    o->bound = true;
    const Val* items = nullptr;
    const Val* size = nullptr;
    for (size_t i = 0; i < m.members.size(); ++i) {
      if (m.members[i] == "_items") items = &o->values[i];
      if (m.members[i] == "_size") size = &o->values[i];
    }
    if (!items || !size || size->kind != Val::Kind::Primitive || size->prim != kPtInt32)
      return Fail(where + ": list without _items and _size");
    const auto count = static_cast<int32_t>(static_cast<uint32_t>(size->bits));
    if (count < 0) return Fail(where + ": negative list size");
    if (items->kind == Val::Kind::Null) {
      if (count != 0) return Fail(where + ": list items missing");
      f.listResize(list, 0);
      return true;
    }
    Obj* a = items->kind == Val::Kind::Ref ? p_.Find(items->ref) : nullptr;
    if (!a || a->kind != Obj::Kind::Array || !a->single) return Fail(where + ": list items are not an array");
    if (count > a->length) return Fail(where + ": list size beyond its items");
    if (a->bound) return Fail(where + ": list items referenced twice");
    a->bound = true;
    const auto n = static_cast<size_t>(count);

    if (f.element != FieldKind::String && f.element != FieldKind::Record) {
      if (a->itemType != kBtPrimitive || a->itemPrim != PrimitiveOf(f.element))
        return Fail(where + ": expected items of " + PrimitiveName(f.element));
      const size_t size = static_cast<size_t>(PrimitiveSize(a->itemPrim));
      f.listResize(list, n);
      for (size_t i = 0; i < n; ++i) {
        uint64_t bits = 0;
        for (size_t b = 0; b < size; ++b)
          bits |= uint64_t(static_cast<uint8_t>(a->raw[i * size + b])) << (8 * b);
        StorePrimitive(f.element, bits, f.listAtMut(list, i));
      }
      return true;
    }
    if (f.element == FieldKind::String) {
      if (a->itemType != kBtString && a->itemType != kBtObject)
        return Fail(where + ": expected string items");
      f.listResize(list, n);
      for (const auto& [index, v] : a->items) {
        if (index >= count) break;
        if (!String(v, *static_cast<std::string*>(f.listAtMut(list, static_cast<size_t>(index))), where))
          return false;
      }
      return true;
    }
    if (a->itemType != kBtClass && a->itemType != kBtObject && a->itemType != kBtSystemClass)
      return Fail(where + ": expected items of " + argument);
    size_t present = 0;
    while (present < a->items.size() && a->items[present].first < count) ++present;
    if (present != n) return Fail(where + ": null item in a list of " + argument);
    f.listResize(list, n);
    for (size_t i = 0; i < n; ++i) {
      const Val& v = a->items[i].second;
      if (v.kind != Val::Kind::Ref) return Fail(where + ": expected items of " + argument);
      if (!Object(f.record(), f.listAtMut(list, i), v.ref, depth + 1, where + "[" + std::to_string(i) + "]"))
        return false;
    }
    return true;
  }

  struct PairHash {
    size_t operator()(const std::pair<int32_t, const RecordDesc*>& k) const {
      return std::hash<int32_t>{}(k.first) ^ (std::hash<const void*>{}(k.second) << 1);
    }
  };

  Parser& p_;
  std::string error_;
  size_t stringBytes_ = 0;
  size_t keptValues_ = 0;
  std::unordered_map<int32_t, std::shared_ptr<const RawLayout>> classLayouts_;
  std::unordered_map<std::pair<int32_t, const RecordDesc*>, std::shared_ptr<const RawLayout>, PairHash>
      otherLayouts_;
};

std::string ErrnoText() { return std::strerror(errno); }

// Files that loaded as Unreadable in this run: their owners play on defaults and must not write
// those defaults over the player's real record.
std::mutex g_heldMutex;
std::set<std::string> g_held;
std::atomic<uint64_t> g_tempCounter{0};
std::mutex g_sweptMutex;
std::set<std::string> g_swept;

// Removes what writers of `path` that were killed mid-write left behind: "<name>.tmp" of earlier
// builds and "<name>.tmp-<pid>-<n>" of processes that no longer run.
void RemoveStaleTemporaries(const std::string& path) {
  {
    std::lock_guard lock(g_sweptMutex);
    if (!g_swept.insert(path).second) return;
  }
  namespace fs = std::filesystem;
  const fs::path p(path);
  const std::string stem = p.filename().string() + ".tmp";
  std::error_code ec;
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, stem.size(), stem) != 0) continue;
    const std::string rest = name.substr(stem.size());
    bool stale = rest.empty();
    if (rest.size() > 1 && rest[0] == '-') {
      const long pid = std::strtol(rest.c_str() + 1, nullptr, 10);
      stale = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    if (stale) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace

std::string RecordFile::EncodeRoot(record_detail::RootDesc root, const void* record) {
  return Encoder().Run(root, record);
}

bool RecordFile::DecodeRoot(std::string_view bytes, record_detail::RootDesc root, void* record,
                            std::string* error) {
  Parser parser(bytes);
  if (!parser.Parse()) {
    if (error) *error = parser.Error();
    return false;
  }
  Binder binder(parser);
  if (!binder.Root(root, record)) {
    if (error) *error = binder.Error();
    return false;
  }
  return true;
}

bool RecordFile::IsHeld(const std::string& path) {
  std::lock_guard lock(g_heldMutex);
  return g_held.count(path) != 0;
}

bool RecordFile::WriteAtomically(const std::string& path, std::string_view bytes) {
  RemoveStaleTemporaries(path);
  // A name of our own: another writer of the same file (another thread, or a second copy of the
  // game) never writes into it or renames it away.
  const std::string tmp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter.fetch_add(1));
  auto fail = [&](const std::string& what) {
    Log::Error("cannot write record file " + path + " (" + what + ": " + ErrnoText() + ")");
    ::unlink(tmp.c_str());
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("create");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    return fail("sync");
  }
  if (::close(fd) != 0) return fail("close");
  DurableWrites::Before();
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename");
  // The rename itself is durable only once the folder is synced.
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0) Log::Error("cannot sync folder of " + path + ": " + ErrnoText());
  if (dfd >= 0) ::close(dfd);
  return true;
}

std::string RecordFile::KeepDamaged(const std::string& path) {
  for (int n = 1; n <= 100000; ++n) {
    const std::string aside = path + ".damaged-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {  // a file system without no-replace renames
      struct stat st;
      if (::lstat(aside.c_str(), &st) == 0) continue;
      if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    }
    return {};
  }
  return {};
}

LoadResult RecordFile::LoadInto(const std::string& path, record_detail::RootDesc root, void* record) {
  std::string reason;     // damage: the file is moved aside
  std::string transient;  // a passing failure: the file stays as it is
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return LoadResult::Missing;
    transient = "cannot open: " + ErrnoText();
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      transient = "cannot read: " + ErrnoText();
    } else if (!S_ISREG(st.st_mode)) {
      reason = "not a file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
      reason = "larger than any record";
    } else {
      bytes.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          transient = "cannot read: " + ErrnoText();
          break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
      }
      bytes.resize(done);
    }
    ::close(fd);
  }
  if (!transient.empty()) {
    {
      std::lock_guard lock(g_heldMutex);
      g_held.insert(path);
    }
    Log::Error("record file " + path + " cannot be read now (" + transient +
               "); left as it is, playing on without it until the next start");
    return LoadResult::Unreadable;
  }
  if (reason.empty()) {
    if (bytes.empty())
      reason = "empty";
    else if (DecodeRoot(bytes, root, record, &reason)) {
      std::lock_guard lock(g_heldMutex);
      g_held.erase(path);
      return LoadResult::Loaded;
    }
  }
  const std::string aside = KeepDamaged(path);
  Log::Error("record file " + path + " is damaged (" + reason + "); " +
             (aside.empty() ? std::string("could not move it aside") : "kept as " + aside) +
             ", starting from a fresh record");
  return LoadResult::Damaged;
}

}  // namespace tw
