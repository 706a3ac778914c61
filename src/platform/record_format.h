// The stream format of record files ([MS-NRBF]), shared by its writer (record_writer.cpp), parser
// (record_parser.cpp) and binder (record_binder.cpp): the format's numbers, the names it gives our
// classes, and what a record keeps of the members it does not know.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record_file.h"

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

inline bool SameLayout(const std::shared_ptr<const RawLayout>& a, const std::shared_ptr<const RawLayout>& b) {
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

namespace record_nrbf {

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
int PrimitiveSize(uint8_t pt);
// The format's primitive type of a field kind, and its name in the platform's type names.
uint8_t PrimitiveOf(FieldKind k);
const char* PrimitiveName(FieldKind k);
// A class's name without its namespace, enclosing class or assembly: "Game.Records.UserData, Game"
// and "UserData" name the same record.
std::string_view ShortName(std::string_view name);
// The generic argument of a list, as the platform names it: "System.Int32" or our class name.
std::string ListArgument(const FieldDesc& f);
std::string ListClassName(const FieldDesc& f);

}  // namespace record_nrbf
}  // namespace tw
