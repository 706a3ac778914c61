// The parser of record files.
#include "platform/record_parser.h"

#include <cstring>
#include <unordered_set>

namespace tw::record_nrbf {

// Reads the header, then top-level records until the message end. A stream that runs out before
// that record fails, as the next read does. The values handed back at top level are dropped: the
// objects are already registered under their ids, and rootId_ is kept as a number and not looked
// up here.
bool Parser::Parse() {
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

// References are kept as bare ids, so they can name objects that come later in the stream; this
// turns an id into its object, or null when none was registered under it.
Obj* Parser::Find(int32_t id) {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : &objects_[it->second];
}

// An id that no library record defined yields our own library's name rather than an error.
std::string Parser::LibraryName(int32_t id) const {
  auto it = libraries_.find(id);
  return it == libraries_.end() ? std::string(kLibraryName) : std::string(it->second);
}

// Keeps the first reason only, so a later failure while unwinding can't hide the cause. Returning
// false lets callers write "return Fail(...)".
bool Parser::Fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  return false;
}

bool Parser::U8(uint8_t& v) {
  if (!Need(1)) return false;
  v = *p_++;
  return true;
}

// Little-endian whatever the host's byte order: FE FF FF FF gives 0xFFFFFFFE, which I32 turns into
// -2.
bool Parser::U32(uint32_t& v) {
  if (!Need(4)) return false;
  v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
  p_ += 4;
  return true;
}

bool Parser::I32(int32_t& v) {
  uint32_t u;
  if (!U32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

// Little-endian and zero-extended, for n up to 8. An Int32 of -1 arrives as 0x00000000FFFFFFFF, so
// the value has to be narrowed to its own type before its sign means anything.
bool Parser::Bits(size_t n, uint64_t& v) {
  if (!Need(n)) return false;
  v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t(p_[i]) << (8 * i);
  p_ += n;
  return true;
}

// Rejects negatives here so that callers can cast the count to an unsigned size without it turning
// huge.
bool Parser::Count(int32_t& v, const char* what) {
  if (!I32(v)) return false;
  return v >= 0 || Fail(std::string("negative ") + what);
}

// The length comes seven bits a byte, lowest first, with the high bit set while more follow: AC 02
// is 44 + (2 << 7) = 300. The result is a view into the input, not a copy, so the input buffer
// must outlive whatever keeps it.
bool Parser::Lps(std::string_view& s) {
  uint32_t len = 0;
  for (int i = 0;; ++i) {
    uint8_t b;
    if (!U8(b)) return false;
    // Four bytes have given 28 bits, so the fifth may add only three, for a length below 2^31. The
    // mask covers the continuation bit too, so the loop can't reach a sixth byte.
    if (i == 4 && (b & 0xf8)) return Fail("bad string length");
    len |= uint32_t(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) break;
  }
  if (!Need(len)) return false;
  s = std::string_view(reinterpret_cast<const char*>(p_), len);
  p_ += len;
  return true;
}

// The id maps to the position the object is about to take, so the size must be read before the
// push. A repeated id fails with nothing added.
bool Parser::Register(int32_t id, Obj&& o) {
  if (!ids_.emplace(id, objects_.size()).second) return Fail("object id " + std::to_string(id) + " repeated");
  objects_.push_back(std::move(o));
  return true;
}

// Besides the decoded value, keeps the bytes exactly as stored, so a Decimal's raw view includes
// its length prefix.
bool Parser::Primitive(uint8_t pt, Val& v) {
  const uint8_t* start = p_;
  if (!PrimitiveBytes(pt, v)) return false;
  v.raw = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
  return true;
}

// Fixed-size types are decoded into v.bits. Decimal and Char are only stepped over and leave
// v.bits alone; their content is what Primitive captures in v.raw.
bool Parser::PrimitiveBytes(uint8_t pt, Val& v) {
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
    // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two, 0xF0 three. 9
    // marks a byte that can't start a character, such as 0x80.
    size_t more = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 9;
    if (more == 9) return Fail("bad character");
    // The comma expression moves p_ only once Need has confirmed the bytes are there.
    return Need(more) && (p_ += more, true);
  }
  return Fail("bad primitive type " + std::to_string(pt));
}

bool Parser::ClassInfo(int32_t& id, Meta& m) {
  int32_t count;
  if (!I32(id) || !Lps(m.name) || !Count(count, "member count")) return false;
  if (static_cast<size_t>(count) > RecordFile::kMaxMembers)
    return Fail("class " + std::string(m.name.substr(0, 64)) + " has " + std::to_string(count) + " members");
  // A name takes at least its length byte, so more members than bytes left can't be real. Checking
  // before the resize keeps a short stream from causing a large allocation.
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

// Reads what follows a binary type byte, which may be nothing. Outputs that the type doesn't use
// are left as the caller set them.
bool Parser::TypeInfo(uint8_t bt, uint8_t& prim, std::string_view& name, int32_t& library) {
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

// The stream holds the type bytes of all members first and their extra information after, hence
// two passes. The four vectors stay parallel to m.members, with 0 or an empty name where a type
// has no such detail.
bool Parser::MemberTypes(Meta& m) {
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

// Reads one value per member in layout order. A member declared primitive is stored bare, without
// a record type byte; the others, and those of a class without types, are full records.
bool Parser::ClassValues(int32_t id, int32_t metaIndex, int depth, bool inlined) {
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
  // Registered only after its members, so nested objects come earlier in objects_. A member may
  // still refer back to this object, since a reference is stored as an id and not looked up here.
  return Register(id, std::move(o));
}

bool Parser::NewClass(int32_t id, Meta&& m, int depth, bool inlined) {
  const auto index = static_cast<int32_t>(metas_.size());
  metas_.push_back(std::move(m));
  // Set before the values are read, so that an object nested in this one can already reuse the
  // layout.
  metaById_[id] = index;  // a later ClassWithId may name this object for its layout
  return ClassValues(id, index, depth, inlined);
}

// Keeps only the non-null items, paired with their positions. With 10 items, a null run of 4 read
// at position 3 moves on to position 7 and stores nothing; a run of up to 7 would still fit there.
bool Parser::Items(Obj& o, int depth) {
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

bool Parser::PrimitiveItems(Obj& o) {
  const int size = PrimitiveSize(o.itemPrim);
  if (size > 0) {
    // Multiplied in 64 bits, as the byte count of a long array can pass 32 bits. The check comes
    // before the view is made, so the view stays inside the input.
    if (static_cast<uint64_t>(o.length) * static_cast<uint64_t>(size) > Left()) return Fail("truncated");
    o.raw = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(o.length) * size);
    p_ += o.raw.size();
    return true;
  }
  // An item takes at least one byte, so this bounds the loop by the input that is left.
  if (static_cast<uint64_t>(o.length) > Left()) return Fail("truncated");
  const uint8_t* start = p_;
  for (int64_t i = 0; i < o.length; ++i) {  // Char and Decimal items: kept as stored, never bound
    Val v;
    if (!Primitive(o.itemPrim, v)) return false;
  }
  o.raw = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
  return true;
}

// Reads one record and recurses through ClassValues and Items for nested ones. Objects go into
// objects_ and out gets a reference; primitives and nulls go into out directly. nullRun is set
// only for array items and ended only at top level, so callers pass them in as 0 and false.
bool Parser::ReadRecord(Ctx ctx, int depth, Val& out, int64_t& nullRun, bool& ended) {
  if (depth > kMaxDepth) return Fail("nested too deeply");
  uint8_t type;
  // Library records may precede any record, even a member's value, so they are taken in here and
  // don't count as the value.
  for (;;) {
    if (!U8(type)) return false;
    if (type != kBinaryLibrary) break;
    int32_t id;
    std::string_view name;
    if (!I32(id) || !Lps(name)) return false;  // libraries name assemblies; any is accepted
    libraries_[id] = name;
  }
  // An object met as a member or item is marked as inlined; one at top level is not.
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
      // The library id follows the member types in the stream, so it can't be read any earlier.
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
        // Dimensions are flattened: lengths 3 and 4 give 12 items in a row. The limit is tested
        // after each factor, before the next can multiply the total further.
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
      // Marks the arrays that are plain zero-based lists; another rank, array type or lower bound
      // leaves it unset.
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
      // Items takes a run of 0 to mean that a single value was read, so an empty run would be
      // counted as one item.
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

}  // namespace tw::record_nrbf
