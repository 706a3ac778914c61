// The format's names for our classes and primitives, and the comparison of kept members.
#include "platform/record_format.h"

namespace tw {

size_t RecordExtras::size() const { return members ? members->values.size() : 0; }

bool RecordExtras::operator==(const RecordExtras& other) const {
  if (members == other.members) return true;
  if (!members || !other.members) return false;
  return record_raw::SameLayout(members->layout, other.members->layout) &&
         members->values == other.members->values;
}

namespace record_nrbf {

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

}  // namespace record_nrbf
}  // namespace tw
