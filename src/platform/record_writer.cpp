// The writer of record files: a record and the members it kept, as one [MS-NRBF] stream.
#include <bit>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/record_format.h"

namespace tw {
namespace record_nrbf {
namespace {

// Turns a record tree into one byte stream, breadth first: the root is queued, and writing an
// object queues the objects it references, so their bodies follow later. Objects, strings and
// libraries draw their ids from one counter, and the maps remember what was written so that a
// repeated string, library or class layout becomes a short reference back. Queue entries borrow
// pointers into the caller's record, which must stay alive and unchanged until Run returns.
// Library records have to precede the record that names them, which fixes the order of steps in
// several methods. An Encoder serves one Run.
class Encoder {
 public:
  // The header names the root as id 1 before any id is handed out, so the root has to take the
  // first value of nextId_. With a record as root, the library record that comes next then gets id
  // 2.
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
      // Copied, because pop_front destroys the element while its pointers are still needed.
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
    // An empty queue means that the ids handed out by Reference now all have their bodies, so the
    // stream can end.
    U8(kMessageEnd);
    return std::move(out_);
  }

 private:
  // An object whose id is given out but whose body is still to be written. The kind decides which
  // pointers are set: Record uses desc and ptr, List and Array use field and ptr (the list itself
  // in both cases), Raw uses raw alone.
  struct Pending {
    enum Kind { Record, List, Array, Raw } kind;
    int32_t id;
    const RecordDesc* desc;
    const FieldDesc* field;
    const void* ptr;
    const RawValue* raw;
  };

  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  // Shifts instead of copying memory, so the bytes are little-endian on any host: 0x01020304
  // becomes 04 03 02 01.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The length counts bytes, low seven bits first, with the top bit set while more follow. A
  // length of 300 gives AC 02: 300 & 0x7f is 44, plus 0x80, and 300 >> 7 is 2. The do loop makes
  // an empty string still write its single zero length byte.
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
  // Zero can mean "not written yet" because ids start at 1. WriteEnum and the type sections read
  // libraryId_ directly, so their callers have to come through here first.
  void EnsureLibrary() {
    if (!libraryId_) libraryId_ = Library(kLibraryName);
  }
  // The libraries that a layout's member types name, written before the record that uses them.
  std::vector<int32_t> TypeLibraries(const std::vector<RawType>& types) {
    // Runs parallel to types; an entry stays 0 where the type carries no library, and RawTypeInfo
    // does not look at it there.
    std::vector<int32_t> ids(types.size(), 0);
    for (size_t i = 0; i < types.size(); ++i)
      if (types[i].bt == kBtClass) ids[i] = Library(types[i].library);
    return ids;
  }
  // Types outside these cases, such as strings and plain objects, are complete with their type
  // byte. Nothing may be written for them, as an extra byte would shift all that follows.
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

  // bit_cast keeps the exact pattern of a floating-point value, negative zero and NaN payloads
  // included.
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
    // The lookup is by content: of two fields holding "abc", the first writes the text under a new
    // id and the second a five-byte reference to it.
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

  // Hands out the id now and leaves the body to the queue, so deep trees do not deepen the call
  // stack. Pointers are not looked up: an object reached from two places gets two ids and two
  // bodies.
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
    // The prefix keeps enum names apart from the list class names and layout keys that share
    // metaIds_.
    auto it = metaIds_.find("enum:" + name);
    if (it != metaIds_.end()) {
      U8(kClassWithId);
      I32(id);
      I32(it->second);
    } else {
      // The first value of an enum carries the layout and lends its id to the later ones, which
      // shrink to a type byte, two ids and the value.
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

  // Layouts are told apart by address: two records share one when both the description and the
  // kept layout are the same objects in memory. A null address counts as 0, so a record without
  // kept members has a key of its own. The returned reference is to the caller's key.
  static const std::string& LayoutKey(std::string& key, const void* a, const void* b) {
    key =
        std::to_string(reinterpret_cast<uintptr_t>(a)) + ":" + std::to_string(reinterpret_cast<uintptr_t>(b));
    return key;
  }

  // Writes the layout the first time and a reference back to it after that, then the values. One
  // desc can need several layouts in a stream, because the kept members are part of the layout.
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
      // This may write library records, so it has to come before the opening byte of the class
      // record below.
      const std::vector<int32_t> keptLibraries =
          keptLayout ? TypeLibraries(keptLayout->types) : std::vector<int32_t>{};
      metaIds_.emplace(key, id);
      // Our own fields come first and the kept members after them, in the names, the types, the
      // type information and the values alike. The format matches them by position, so a change of
      // order in one loop must be made in all.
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
      // A second pass, because the format puts all type bytes together and the additional
      // information after them.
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
          // The list class is a system class: its name suffices and no library id follows.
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
          // Copied out, since reading an enum object through an int32_t pointer would break the
          // aliasing rules. The enum has to be four bytes wide.
          int32_t v;
          std::memcpy(&v, p, sizeof v);
          WriteEnum(f.enumName, v);
          break;
        }
        case FieldKind::Record:
          Reference(Pending::Record, &f.record(), nullptr, p);
          break;
        // Record and OptionalRecord declare the same member type, so an absent value is just a
        // null standing where the reference would.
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

  // A member declared as primitive stands as bare bytes with no record type in front. Other
  // members need a whole record, whose first byte tells the reader what it is.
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
      // The declared type of the slot does not say which primitive this is, so the type byte
      // travels with the value.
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
        // Keeps the form in which the value was read: an inlined one is written whole on the spot
        // under a fresh id, any other is queued behind a reference.
        if (v.inlined)
          WriteRawObject(nextId_++, v);
        else
          Reference(Pending::Raw, nullptr, nullptr, nullptr, &v);
        break;
    }
  }

  // Picks the shortest form: one null takes 1 byte, 2 to 255 nulls take 2, a longer run takes 5.
  // The loop splits runs above INT32_MAX, and a count of zero writes nothing.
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

  // Here values holds the items that are not null and index their ascending positions; the gaps
  // become null runs. With length 10 and items at 2 and 5 this writes 2 nulls, an item, 2 nulls,
  // an item and 4 nulls, 10 places in all.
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
      // System classes name no library, so they skip both the lookup and the id at the end of the
      // layout.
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
        // Both lookups can write library records and therefore stand before the record's own type
        // byte.
        const std::vector<int32_t> typeLibraries = TypeLibraries(l.types);
        const int32_t library = system ? 0 : Library(l.library);
        metaIds_.emplace(key, id);
        U8(l.record);
        I32(id);
        Lps(l.name);
        I32(static_cast<int32_t>(l.members.size()));
        for (const auto& m : l.members) Lps(m);
        // A layout read without types is written back under its untyped record type, so no type
        // section may follow the names.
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
        // Looked up before the array's first byte, for it too can write a library record.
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

  // A list is an object of three members whose items live in a separate array object. The array is
  // queued here and WriteArray reads the same list again later, so the list must keep its size in
  // between. Lists with the same class name share one layout, whichever field holds them.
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
      // Information for _items comes first, then the Int32 codes of _size and _version, in member
      // order. A string array has none to give.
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

  // Records leave one reference each and are queued, strings stand in place or refer to an earlier
  // equal one, and primitives are packed behind a single type byte.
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
  // Starts at 1, the id that the stream header promises to the root.
  int32_t nextId_ = 1;
  int32_t libraryId_ = 0;
  std::unordered_map<std::string, int32_t> libraries_;
  std::unordered_map<std::string, int32_t> strings_;
  std::unordered_map<std::string, int32_t> metaIds_;  // what a ClassWithId refers back to
  std::deque<Pending> queue_;
};

}  // namespace
}  // namespace record_nrbf

// A fresh Encoder for each call, so that ids and references back never cross from one stream into
// another.
std::string RecordFile::EncodeRoot(record_detail::RootDesc root, const void* record) {
  return record_nrbf::Encoder().Run(root, record);
}

}  // namespace tw
