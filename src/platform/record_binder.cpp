// The binder of record files: fills the expected record from the parsed table of objects, and keeps
// what it does not know for the next write.
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/record_parser.h"

namespace tw {
namespace record_nrbf {
namespace {

// Walks the parsed object table from the root, guided by the record's description: Object takes a
// class apart member by member, Field picks the reader for each known member, and List and Object
// call back into each other for nested data. Members without a description go through KeepOthers
// and Keep instead. Objects are marked `bound` in the parser's own table, so a parser can be bound
// once: a second Root call would find the root already marked and fail.
class Binder {
 public:
  explicit Binder(Parser& parser) : p_(parser) {}

  // `record` must point to the very type the description was built for, as everything below writes
  // through untyped pointers.
  bool Root(record_detail::RootDesc root, void* record) {
    if (root.list) return List(*root.list, record, p_.RootId(), 0, "root");
    return Object(*root.record, record, p_.RootId(), 0, "root");
  }
  const std::string& Error() const { return error_; }

 private:
  // Only the first reason is kept. It comes from the innermost failure, and callers that add a
  // broader one while unwinding do not replace it. Answering false lets a caller write `return
  // Fail(...)`.
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  // Strings may be referenced many times and each reference makes a copy, so the total is charged
  // per copy, not per stored string: 1,000 bytes referenced 50 times cost 50,000. Known and kept
  // strings share the one budget, and callers charge it before copying.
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

  // Objects that share class metadata share one read-only layout, built at the first use and
  // looked up by metadata index afterwards.
  std::shared_ptr<const RawLayout> ClassLayout(int32_t metaIndex) {
    auto& slot = classLayouts_[metaIndex];
    if (slot) return slot;
    const Meta& m = p_.metas()[static_cast<size_t>(metaIndex)];
    auto l = std::make_shared<RawLayout>();
    l->record = m.record;
    l->name.assign(m.name);
    // In the format only these two class records carry a library id; the system-class ones have
    // none to look up.
    if (m.record == kClassWithMembers || m.record == kClassWithMembersAndTypes)
      l->library = p_.LibraryName(m.library);
    l->members.assign(m.members.begin(), m.members.end());
    // `types` either runs parallel to `members` or stays empty for a class written without type
    // information.
    if (m.typed)
      for (size_t i = 0; i < m.members.size(); ++i) l->types.push_back(TypeOf(p_, m, i));
    slot = std::move(l);
    return slot;
  }

  // A value this build does not bind, copied whole with everything it references.
  bool Keep(const Val& v, RawValue& out, int depth, const std::string& where) {
    if (depth > kMaxDepth) return Fail("records nested too deeply");
    // Counts over the whole file, nested values and nulls included, and is not reset between
    // records.
    if (++keptValues_ > kMaxKeptValues) return Fail("too many values of unknown members");
    switch (v.kind) {
      case Val::Kind::Null:
        out.kind = RawValue::Kind::Null;
        return true;
      case Val::Kind::Primitive:
        out.kind = RawValue::Kind::Primitive;
        out.prim = v.prim;
        // The raw bytes are kept rather than the decoded number, so the value can be written back
        // exactly as it was read.
        out.data.assign(v.raw);
        return true;
      case Val::Kind::Ref:
        break;
    }
    Obj* o = p_.Find(v.ref);
    if (!o) return Fail(where + ": object " + std::to_string(v.ref) + " missing");
    // Strings are not marked `bound`: they reference nothing, so sharing one cannot start a loop,
    // and each reference gets its own copy.
    if (o->kind == Obj::Kind::String) {
      if (!SpendText(o->text.size())) return false;
      out.kind = RawValue::Kind::String;
      out.data.assign(o->text);
      return true;
    }
    // The mark is shared with Object and List, so an object reached once through a known member
    // and once through a kept one fails too. It is set before descending, so an object that
    // contains itself meets its own mark.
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
    // Arrays of primitives stay one block of bytes, with `index` and `values` left empty.
    if (o->itemType == kBtPrimitive) {
      out.data.assign(o->raw);
      return true;
    }
    // Entries carry their position because the array may have gaps: entries at 0 and 3 of an array
    // of length 4 give `index` {0, 3} and two values.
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
    // Cleared first, so that a record being filled again does not hold on to members from an
    // earlier read when this file has none.
    others.members.reset();
    // Written back beside the known members, they must still make a class the reader accepts.
    const size_t room = RecordFile::kMaxMembers - std::min(RecordFile::kMaxMembers, desc.Fields().size());
    // With 10 known fields there is room for 4086 others, and the ones after that are dropped. The
    // inner minimum above keeps the unsigned subtraction from wrapping when a description has more
    // fields than the limit: the room is then 0.
    const size_t count = std::min(unknown.size(), room);
    if (count == 0) return true;
    // Which members are unknown depends on both the class in the file and the description reading
    // it, so both form the key. For the same pair `unknown` and `count` come out the same, and the
    // cached layout fits the values below.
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
    // Filled aside and attached only once every value was copied; after a failure the record holds
    // no half-filled set.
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

  // The comma expressions record the reason and then answer null, since Fail itself answers a
  // bool.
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
    // The file's members drive the loop, not the description's fields. A field the file lacks is
    // therefore not touched and keeps what the record already holds.
    for (size_t i = 0; i < m.members.size(); ++i) {
      const FieldDesc* f = desc.FindField(m.members[i]);
      if (!f) {  // a member this build does not know
        unknown.push_back(i);
        continue;
      }
      // The place named in errors starts again at each record, as in "LevelStar.id", instead of
      // growing into the full path from the root.
      if (!Field(*f, f->In(record), o->values[i], depth, desc.ClassName() + "." + f->name)) return false;
    }
    // Has to follow the loop, when `unknown` is complete. For a record that keeps no others, the
    // unknown values are not followed at all, so they count towards no limit and mark nothing as
    // bound.
    if (RecordExtras* others = desc.Others(record))
      return KeepOthers(desc, *o, unknown, *others, depth, desc.ClassName());
    return true;
  }

  bool PrimitiveValue(FieldKind k, const Val& v, void* p, const std::string& where) {
    // The type must match exactly; a 64-bit number in the file is not narrowed into an Int32
    // field.
    if (v.kind != Val::Kind::Primitive || v.prim != PrimitiveOf(k))
      return Fail(where + ": expected " + PrimitiveName(k));
    StorePrimitive(k, v.bits, p);
    return true;
  }

  // `bits` holds the value in its low end, and 32-bit kinds take the lower half: 0xFFFFFFFF
  // becomes -1 as Int32, 0x3F800000 becomes 1.0 as Float.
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
    // A value that is no reference becomes a null pointer here, so the next test covers the wrong
    // kind of value, a missing object and an object that is no string.
    Obj* o = v.kind == Val::Kind::Ref ? p_.Find(v.ref) : nullptr;
    if (!o || o->kind != Obj::Kind::String) return Fail(where + ": expected a string");
    if (!SpendText(o->text.size())) return false;
    out.assign(o->text);
    return true;
  }

  // Accepts either a bare Int32 or an enum object wrapping one. A number without a named constant
  // is stored as it is.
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
      // The object must hold exactly one member, `value__`, as an Int32; enums over another
      // underlying type are refused.
      if (m.members.size() != 1 || m.members[0] != "value__" || o->values[0].kind != Val::Kind::Primitive ||
          o->values[0].prim != kPtInt32)
        return Fail(where + ": enum without a 32-bit value");
      value = static_cast<int32_t>(static_cast<uint32_t>(o->values[0].bits));
    }
    // The enum's real type is not known here, so its bytes are copied. RecordLayout::Field asserts
    // at compile time that it is 32-bit.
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
        // Unlike a plain record member, where null changes nothing, null here empties the
        // optional.
        if (v.kind == Val::Kind::Null) {
          f.optReset(p);
          return true;
        }
        if (v.kind != Val::Kind::Ref) return Fail(where + ": expected " + f.record().ClassName());
        // The optional gets a newly constructed record first, so members missing from the file
        // have their defaults. It stays filled if binding then fails.
        return Object(f.record(), f.optEmplace(p), v.ref, depth + 1, where);
      case FieldKind::List:
        if (v.kind == Val::Kind::Null) {
          f.listResize(p, 0);
          return true;
        }
        if (v.kind != Val::Kind::Ref) return Fail(where + ": expected a list");
        // The depth is passed on unchanged; List adds one for each record item it enters.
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
    // The item's class name ends at a comma when an assembly follows, or at a bracket when none
    // does: "Game.LevelStar, Assembly-CSharp]]" gives "Game.LevelStar", which matches LevelStar by
    // its short name.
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
    // Looked up by name, so their order does not matter, and other members such as `_version` are
    // passed over.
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
    // The array may be longer than the list, with spare slots at its end: 4 slots and a `_size` of
    // 3 give three items. The check must come before the list is resized, as it ties the count to
    // the parsed array.
    if (count > a->length) return Fail(where + ": list size beyond its items");
    // The array is an object of its own, so it needs its own mark: two list objects could
    // otherwise share it.
    if (a->bound) return Fail(where + ": list items referenced twice");
    a->bound = true;
    const auto n = static_cast<size_t>(count);

    if (f.element != FieldKind::String && f.element != FieldKind::Record) {
      if (a->itemType != kBtPrimitive || a->itemPrim != PrimitiveOf(f.element))
        return Fail(where + ": expected items of " + PrimitiveName(f.element));
      const size_t size = static_cast<size_t>(PrimitiveSize(a->itemPrim));
      f.listResize(list, n);
      for (size_t i = 0; i < n; ++i) {
        // Items are stored lowest byte first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300.
        uint64_t bits = 0;
        for (size_t b = 0; b < size; ++b)
          bits |= uint64_t(static_cast<uint8_t>(a->raw[i * size + b])) << (8 * b);
        StorePrimitive(f.element, bits, f.listAtMut(list, i));
      }
      return true;
    }
    if (f.element == FieldKind::String) {
      // An array of plain objects may hold strings as well; String still checks each item.
      if (a->itemType != kBtString && a->itemType != kBtObject)
        return Fail(where + ": expected string items");
      // Null items have no entry in `items`. In a list that starts empty their slots stay "":
      // entries at 0 and 2 with a count of 3 leave slot 1 empty.
      f.listResize(list, n);
      for (const auto& [index, v] : a->items) {
        // Relies on the entries being in ascending order of index, as does the counting of record
        // items below.
        if (index >= count) break;
        if (!String(v, *static_cast<std::string*>(f.listAtMut(list, static_cast<size_t>(index))), where))
          return false;
      }
      return true;
    }
    if (a->itemType != kBtClass && a->itemType != kBtObject && a->itemType != kBtSystemClass)
      return Fail(where + ": expected items of " + argument);
    // Counts the entries inside the list's size. With a count of 3 and entries at 0 and 2 only two
    // are present, so an item is null and the list is refused. When all are present, entry i is
    // item i, which the loop below depends on.
    size_t present = 0;
    while (present < a->items.size() && a->items[present].first < count) ++present;
    if (present != n) return Fail(where + ": null item in a list of " + argument);
    // Sized once before the items are bound, so the pointers handed to Object stay valid while it
    // fills them.
    f.listResize(list, n);
    for (size_t i = 0; i < n; ++i) {
      const Val& v = a->items[i].second;
      if (v.kind != Val::Kind::Ref) return Fail(where + ": expected items of " + argument);
      if (!Object(f.record(), f.listAtMut(list, i), v.ref, depth + 1, where + "[" + std::to_string(i) + "]"))
        return false;
    }
    return true;
  }

  // The standard library has no hash for pairs.
  struct PairHash {
    size_t operator()(const std::pair<int32_t, const RecordDesc*>& k) const {
      return std::hash<int32_t>{}(k.first) ^ (std::hash<const void*>{}(k.second) << 1);
    }
  };

  // Held by reference: the parser must outlive the binder, and its objects are changed by the
  // `bound` marks.
  Parser& p_;
  std::string error_;
  size_t stringBytes_ = 0;
  size_t keptValues_ = 0;
  std::unordered_map<int32_t, std::shared_ptr<const RawLayout>> classLayouts_;
  std::unordered_map<std::pair<int32_t, const RecordDesc*>, std::shared_ptr<const RawLayout>, PairHash>
      otherLayouts_;
};

}  // namespace
}  // namespace record_nrbf

bool RecordFile::DecodeRoot(std::string_view bytes, record_detail::RootDesc root, void* record,
                            std::string* error) {
  // Parsing finishes before binding starts, because a reference may point to an object that comes
  // later in the stream.
  record_nrbf::Parser parser(bytes);
  if (!parser.Parse()) {
    if (error) *error = parser.Error();
    return false;
  }
  record_nrbf::Binder binder(parser);
  // A failure here can leave `record` partly filled, whereas a parse failure above leaves it
  // untouched. Load passes in a fresh record for this reason and moves it to the caller's only on
  // success.
  if (!binder.Root(root, record)) {
    if (error) *error = binder.Error();
    return false;
  }
  return true;
}

}  // namespace tw
