// The parser of record files: the first pass of the strict reader, which reads an [MS-NRBF] stream
// into a table of objects, every size checked against the bytes that remain. The binder
// (record_binder.cpp) then fills the expected record from the root down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/record_format.h"

namespace tw::record_nrbf {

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
  bool single = false;                        // one dimension, lower bound 0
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

  bool Parse();

  const std::string& Error() const { return error_; }
  int32_t RootId() const { return rootId_; }
  Obj* Find(int32_t id);
  const Meta& MetaOf(const Obj& o) const { return metas_[static_cast<size_t>(o.meta)]; }
  const std::vector<Meta>& metas() const { return metas_; }
  // The assembly a library id names; ours when the stream never named it.
  std::string LibraryName(int32_t id) const;

 private:
  enum class Ctx { TopLevel, Member, ArrayItem };

  bool Fail(std::string why);
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  bool Need(size_t n) { return n <= Left() || Fail("truncated"); }
  bool U8(uint8_t& v);
  bool U32(uint32_t& v);
  bool I32(int32_t& v);
  bool Bits(size_t n, uint64_t& v);
  bool Count(int32_t& v, const char* what);
  // Length-prefixed string: 7 bits per byte, at most 5 bytes, at most 2^31 - 1.
  bool Lps(std::string_view& s);
  bool Register(int32_t id, Obj&& o);
  bool Primitive(uint8_t pt, Val& v);
  bool PrimitiveBytes(uint8_t pt, Val& v);
  bool ClassInfo(int32_t& id, Meta& m);

  // Binary type and its additional information (member types, array item types).
  bool TypeInfo(uint8_t bt, uint8_t& prim, std::string_view& name, int32_t& library);
  bool MemberTypes(Meta& m);
  bool ClassValues(int32_t id, int32_t metaIndex, int depth, bool inlined);
  bool NewClass(int32_t id, Meta&& m, int depth, bool inlined);
  bool Items(Obj& o, int depth);
  bool PrimitiveItems(Obj& o);
  bool ReadRecord(Ctx ctx, int depth, Val& out, int64_t& nullRun, bool& ended);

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

}  // namespace tw::record_nrbf
