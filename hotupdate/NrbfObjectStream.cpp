/*
 * Writes object graphs as .NET binary formatter record streams and reads such streams back. The
 * writer goes through the graph breadth first and draws the ids of objects, texts and libraries
 * from one counter. The parser fills a ReadGraph with entries keyed by id and leaves references
 * unresolved. The lookup functions at the end resolve them, and fetching an entry is charged to a
 * budget that Read sets after a complete parse.
 */
#include "hotupdate/NrbfObjectStream.h"

#include <deque>
#include <map>

namespace ChangeList::Nrbf {

namespace {

// These are the record type bytes as they stand in the stream, so the numbers are fixed by the
// format.
enum Record : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

// Type bytes a typed class gives for its members. A BtPrimitive value stands in the stream bare,
// while a value of another type is a record with its own leading type byte.
enum BinaryType : uint8_t {
  BtPrimitive = 0,
  BtString = 1,
  BtObject = 2,
  BtSystemClass = 3,
  BtClass = 4,
  BtObjectArray = 5,
  BtStringArray = 6,
  BtPrimitiveArray = 7,
};

// ---- Writer -----------------------------------------------------------------

class Writer {
 public:
  explicit Writer(const WriteGraph& g) : _g(g), _ids(g.nodes.size(), 0) {}

  // Node 0 is the root and takes id 1, so the graph needs at least one node. Value queues a node
  // when it is first referenced, so each node is written at most once and cycles end.
  std::vector<uint8_t> Run() {
    _ids[0] = ++_counter;
    Byte(SerializedStreamHeader);
    Int(_ids[0]);
    // Header id, then major version 1 and minor version 0, the pair the parser insists on.
    Int(-1);
    Int(1);
    Int(0);
    _queue.push_back(0);
    while (!_queue.empty()) {
      size_t n = _queue.front();
      _queue.pop_front();
      WriteNode(n);
    }
    Byte(MessageEnd);
    // Moves the buffer out, so a Writer serves a single run.
    return std::move(_out);
  }

 private:
  void Byte(uint8_t b) { _out.push_back(b); }
  // Low byte first. The cast to unsigned gives negative values their two's complement bytes, so -1
  // becomes four FF bytes.
  void Int(int32_t v) {
    for (int i = 0; i < 4; ++i) _out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  // The length goes out in groups of 7 bits, lowest first, with the high bit set while more
  // follow: 300 becomes AC 02. The do loop makes an empty text write its single 0 byte.
  void Text(const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      Byte(n ? (b | 0x80) : b);
    } while (n);
    _out.insert(_out.end(), s.begin(), s.end());
  }

  // Returns the library's id and, on first use, writes its record on the spot. It therefore has to
  // be called before the first byte of the record that needs the id.
  int32_t Library(const std::string& name) {
    auto it = _libs.find(name);
    if (it != _libs.end()) return it->second;
    int32_t id = ++_counter;
    _libs.emplace(name, id);
    Byte(BinaryLibrary);
    Int(id);
    Text(name);
    return id;
  }

  void WriteNode(size_t n) {
    const WNode& node = _g.nodes[n];
    switch (node.kind) {
      case WNode::Kind::Object: {
        const ClassInfo& c = *node.cls;
        int32_t lib = Library(c.library);
        // The library is part of the key, so classes of the same name in two libraries keep
        // separate layouts.
        auto key = std::make_pair(c.name, lib);
        auto seen = _classes.find(key);
        if (seen != _classes.end()) {
          Byte(ClassWithId);
          Int(_ids[n]);
          // Refers to the object that first carried this layout; classes have no ids of their own.
          Int(seen->second);
        } else {
          _classes.emplace(key, _ids[n]);
          Byte(ClassWithMembersAndTypes);
          Int(_ids[n]);
          Text(c.name);
          Int(static_cast<int32_t>(c.members.size()));
          for (const auto& m : c.members) Text(m.name);
          // All type bytes come first, then the extra details in a second pass, and only for the
          // kinds that have any. Strings and string arrays have none.
          for (const auto& m : c.members) {
            switch (m.kind) {
              case MemberKind::Int32: Byte(BtPrimitive); break;
              case MemberKind::String: Byte(BtString); break;
              case MemberKind::Class: Byte(BtClass); break;
              case MemberKind::StringArray: Byte(BtStringArray); break;
            }
          }
          for (const auto& m : c.members) {
            if (m.kind == MemberKind::Int32) Byte(PrimitiveType::Int32);
            if (m.kind == MemberKind::Class) {
              Text(m.typeName);
              Int(lib);
            }
          }
          Int(lib);
        }
        // Values carry no names, so node.values must match c.members in number, order and kind.
        for (const auto& v : node.values) Value(v);
        break;
      }
      case WNode::Kind::ClassArray: {
        int32_t lib = Library(node.library);
        Byte(BinaryArray);
        Int(_ids[n]);
        Byte(0);  // single
        Int(1);   // rank
        Int(static_cast<int32_t>(node.values.size()));
        Byte(BtClass);
        Text(node.elementClass);
        Int(lib);
        Elements(node.values);
        break;
      }
      case WNode::Kind::StringArray:
        Byte(ArraySingleString);
        Int(_ids[n]);
        Int(static_cast<int32_t>(node.values.size()));
        // Switches on the id counting rule for array elements in Value; it must be off again
        // before class members are written.
        _inStringArray = true;
        Elements(node.values);
        _inStringArray = false;
        break;
    }
  }

  // Folds runs of nulls into one record: a single null is ObjectNull, 2 to 255 use a one-byte
  // count, 256 and more a four-byte count. Three nulls become the bytes 0D 03.
  void Elements(const std::vector<WValue>& values) {
    size_t nulls = 0;
    auto flush = [&] {
      if (nulls == 1) {
        Byte(ObjectNull);
      } else if (nulls > 1 && nulls < 256) {
        Byte(ObjectNullMultiple256);
        Byte(static_cast<uint8_t>(nulls));
      } else if (nulls >= 256) {
        Byte(ObjectNullMultiple);
        Int(static_cast<int32_t>(nulls));
      }
      nulls = 0;
    };
    for (const auto& v : values) {
      if (v.kind == WValue::Kind::Null) {
        ++nulls;
        continue;
      }
      flush();
      Value(v);
    }
    // A run at the end of the array has no later value to trigger its flush.
    flush();
  }

  void Value(const WValue& v) {
    switch (v.kind) {
      // A null class member gets its own record, since runs are folded only in arrays.
      case WValue::Kind::Null: Byte(ObjectNull); break;
      case WValue::Kind::Int32: Int(v.int32); break;
      case WValue::Kind::String: {
        auto it = _strings.find(v.text);
        // The formatter spends an object id on an array element that refers
        // to a text written before, unless the array element it wrote last
        // (in any string array so far; members do not count) is that text.
        const bool repeat = _inStringArray && _lastElement && *_lastElement == v.text;
        // Updated only after repeat has been worked out, or each element would look like a repeat
        // of itself.
        if (_inStringArray) _lastElement = v.text;
        if (it != _strings.end()) {
          // With the counter at 10 and no text written yet, the array a, b, a gives a 11 and b 12;
          // the second a uses up 13 but refers to 11. In a, a the second element uses up nothing.
          if (_inStringArray && !repeat) ++_counter;
          Byte(MemberReference);
          Int(it->second);
        } else {
          int32_t id = ++_counter;
          _strings.emplace(v.text, id);
          Byte(BinaryObjectString);
          Int(id);
          Text(v.text);
        }
        break;
      }
      case WValue::Kind::Ref:
        // The id is assigned at the first reference, before the node is written, so references
        // commonly point forward in the stream.
        if (_ids[v.node] == 0) {
          _ids[v.node] = ++_counter;
          _queue.push_back(v.node);
        }
        Byte(MemberReference);
        Int(_ids[v.node]);
        break;
    }
  }

  const WriteGraph& _g;
  // One id per node, 0 until the node is first referenced.
  std::vector<int32_t> _ids;
  int32_t _counter = 0;
  std::deque<size_t> _queue;
  std::map<std::string, int32_t> _libs;
  // Class name and library id, mapped to the id of the object that carried the layout.
  std::map<std::pair<std::string, int32_t>, int32_t> _classes;
  std::map<std::string, int32_t> _strings;
  bool _inStringArray = false;
  std::optional<std::string> _lastElement;  // the last text written as a string array element
  std::vector<uint8_t> _out;
};

// ---- Reader -----------------------------------------------------------------

constexpr int kMaxDepth = 32;

// What is needed to read the values of an object. It is kept so that a later ClassWithId record
// can reuse it; cls is an index into ReadGraph::classes.
struct ClassLayout {
  size_t cls;
  std::vector<uint8_t> binaryTypes;  // empty: untyped (every value is a record)
  std::vector<uint8_t> primitives;   // for BtPrimitive members
};

// Recursive descent over the records. A false from any step ends the whole parse with the graph
// partly filled, and Read then discards it.
class Parser {
 public:
  // A five-byte null run can claim millions of elements, so array lengths draw on a total tied to
  // the input size: 100 bytes allow 8 * 100 + 1024 = 1824 elements.
  explicit Parser(std::span<const uint8_t> d) : _d(d), _elementBudget(8 * d.size() + 1024) {}

  bool Run(ReadGraph& g, size_t* consumed) {
    _g = &g;
    uint8_t type;
    int32_t headerId, major, minor;
    if (!U8(type) || type != SerializedStreamHeader || !I32(g.rootId) || !I32(headerId) || !I32(major) ||
        !I32(minor) || major != 1 || minor != 0)
      return false;
    // Only MessageEnd leaves the loop with success; a stream that stops short fails at the next
    // U8.
    for (;;) {
      if (!U8(type)) return false;
      if (type == MessageEnd) break;
      RValue ignored;
      if (!Record(type, ignored, 0, false)) return false;
    }
    // Bytes after MessageEnd are not an error; the caller learns where the stream ended.
    if (consumed) *consumed = _pos;
    // The root may be defined anywhere in the stream, so its presence can be checked only at the
    // end.
    return g.entries.count(g.rootId) == 1;
  }

 private:
  // Reads check this before they advance, so _pos stays within the data and the subtraction cannot
  // wrap.
  size_t Left() const { return _d.size() - _pos; }
  bool U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = _d[_pos++];
    return true;
  }
  // Low byte first, for n up to 8. Nothing is consumed when too few bytes are left.
  bool Raw(uint64_t& v, size_t n) {
    if (Left() < n) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(_d[_pos + i]) << (8 * i);
    _pos += n;
    return true;
  }
  bool I32(int32_t& v) {
    uint64_t r;
    if (!Raw(r, 4)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(r));
    return true;
  }
  // For member counts: each name takes at least its length byte, so a count above the bytes left
  // cannot be honest and is refused before anything is sized by it.
  bool Count(int32_t& v) { return I32(v) && v >= 0 && static_cast<size_t>(v) <= Left(); }
  bool Text(std::string& s) {
    uint32_t n = 0;
    for (int i = 0;; ++i) {
      uint8_t b;
      // A length has at most five bytes of 7 bits; a fifth byte that still announces another one
      // fails here.
      if (i == 5 || !U8(b)) return false;
      n |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (n > 0x7FFFFFFF || n > Left()) return false;
    s.assign(reinterpret_cast<const char*>(_d.data() + _pos), n);
    _pos += n;
    return true;
  }
  // Id 0 is not valid, and refusing a known id keeps a later record from replacing an entry.
  bool NewId(int32_t id) { return id != 0 && _g->entries.count(id) == 0; }

  // Integer types are stored in number with their sign: the byte FF is 255 as Byte and -1 as
  // SByte. Floating point, character and text types are only stepped over, so the position stays
  // right but their value is not kept.
  bool Primitive(uint8_t type, RValue& v) {
    v.kind = RValue::Kind::Primitive;
    v.primitive = type;
    uint64_t r = 0;
    std::string s;
    switch (type) {
      case Boolean: case Byte: if (!Raw(r, 1)) return false; v.number = static_cast<int64_t>(r); return true;
      case SByte: if (!Raw(r, 1)) return false; v.number = static_cast<int8_t>(r); return true;
      case Int16: if (!Raw(r, 2)) return false; v.number = static_cast<int16_t>(r); return true;
      case UInt16: if (!Raw(r, 2)) return false; v.number = static_cast<int64_t>(r); return true;
      case Int32: if (!Raw(r, 4)) return false; v.number = static_cast<int32_t>(r); return true;
      case UInt32: if (!Raw(r, 4)) return false; v.number = static_cast<int64_t>(r); return true;
      case Single: return Raw(r, 4);
      case Int64: case UInt64: case TimeSpan: case DateTime:
        if (!Raw(r, 8)) return false;
        v.number = static_cast<int64_t>(r);
        return true;
      case Double: return Raw(r, 8);
      case Char: {
        uint8_t lead;
        if (!U8(lead)) return false;
        // The first UTF-8 byte tells how many follow: E2 means two more. Bytes 80 to BF cannot
        // start a character; they get 9, which the next check refuses.
        size_t more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 9;
        if (more > 3 || Left() < more) return false;
        _pos += more;
        return true;
      }
      case Decimal: case String: return Text(s);
      default: return false;
    }
  }

  // Class names and library ids are read just to get past them; only the primitive type is handed
  // back.
  bool AdditionalInfo(uint8_t bt, uint8_t& primitive) {
    std::string name;
    int32_t lib;
    switch (bt) {
      case BtPrimitive: case BtPrimitiveArray: return U8(primitive);
      case BtSystemClass: return Text(name);
      case BtClass: return Text(name) && I32(lib);
      case BtString: case BtObject: case BtObjectArray: case BtStringArray: return true;
      default: return false;
    }
  }

  // A member or element value: a primitive in place, or a record.
  bool Value(uint8_t bt, uint8_t primitive, RValue& v, int depth) {
    if (bt == BtPrimitive) return Primitive(primitive, v);
    uint8_t type;
    return U8(type) && Record(type, v, depth + 1, true);
  }

  bool Members(const ClassLayout& layout, size_t count, std::vector<RValue>& values, int depth) {
    values.resize(count);
    for (size_t i = 0; i < count; ++i) {
      // Without type bytes each member is read as a record, which is what BtObject leads to.
      uint8_t bt = layout.binaryTypes.empty() ? static_cast<uint8_t>(BtObject) : layout.binaryTypes[i];
      if (!Value(bt, layout.primitives.empty() ? 0 : layout.primitives[i], values[i], depth)) return false;
    }
    return true;
  }

  bool Elements(int32_t length, uint8_t bt, uint8_t primitive, RArray& a, int depth) {
    // Charged before any element is built, so nested and successive arrays share one limit.
    if (static_cast<size_t>(length) > _elementBudget) return false;
    _elementBudget -= static_cast<size_t>(length);
    // Reserves no more than the bytes left could fill, whatever length is claimed; null runs grow
    // the vector later.
    a.elements.reserve(static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(Left()) + 1)));
    while (a.elements.size() < static_cast<size_t>(length)) {
      if (bt == BtPrimitive) {
        RValue v;
        if (!Primitive(primitive, v)) return false;
        a.elements.push_back(v);
        continue;
      }
      uint8_t type;
      if (!U8(type)) return false;
      size_t nulls = 0;
      if (type == ObjectNullMultiple256) {
        uint8_t n;
        if (!U8(n)) return false;
        nulls = n;
      } else if (type == ObjectNullMultiple) {
        int32_t n;
        if (!I32(n) || n < 0) return false;
        nulls = static_cast<size_t>(n);
      } else if (type == ObjectNull) {
        nulls = 1;
      }
      if (type == ObjectNullMultiple256 || type == ObjectNullMultiple || type == ObjectNull) {
        // A run may not pass the end of the array: with length 4 and 3 elements read, only one
        // more null fits. A run of 0 adds nothing.
        if (nulls > static_cast<size_t>(length) - a.elements.size()) return false;
        a.elements.resize(a.elements.size() + nulls);
        continue;
      }
      RValue v;
      if (!Record(type, v, depth + 1, true)) return false;
      a.elements.push_back(v);
    }
    return true;
  }

  bool Class(uint8_t type, RValue& v, int depth) {
    int32_t id, count, lib = 0;
    RClass c;
    ClassLayout layout;
    if (!I32(id) || !NewId(id) || !Text(c.name) || !Count(count)) return false;
    c.memberNames.resize(static_cast<size_t>(count));
    for (auto& n : c.memberNames)
      if (!Text(n)) return false;
    bool typed = type == ClassWithMembersAndTypes || type == SystemClassWithMembersAndTypes;
    if (typed) {
      layout.binaryTypes.resize(static_cast<size_t>(count));
      layout.primitives.resize(static_cast<size_t>(count));
      for (auto& bt : layout.binaryTypes)
        if (!U8(bt)) return false;
      for (size_t i = 0; i < layout.binaryTypes.size(); ++i)
        if (!AdditionalInfo(layout.binaryTypes[i], layout.primitives[i])) return false;
    }
    // System classes have no library id and keep 0. Since 0 is refused here, it marks a system
    // class without doubt.
    if (type == ClassWithMembersAndTypes || type == ClassWithMembers) {
      if (!I32(lib) || lib == 0) return false;
    }
    c.libraryId = lib;
    layout.cls = _g->classes.size();
    _g->classes.push_back(std::move(c));
    // Registered before the values are read, so that an object nested in this one can already
    // refer to the layout.
    _layouts.emplace(id, layout);
    return Object(id, layout, v, depth);
  }

  bool Object(int32_t id, const ClassLayout& layout, RValue& v, int depth) {
    RObject o{layout.cls, {}};
    // Reserve the id first so that a nested record cannot take it.
    _g->entries.emplace(id, RArray{});
    // The member count is passed by value, because nested classes may grow the class list while
    // the values are read.
    if (!Members(layout, _g->classes[layout.cls].memberNames.size(), o.values, depth)) return false;
    _g->entries[id] = std::move(o);
    // A nested object is handed back as a reference to its id, so inline and referenced values
    // look the same in the graph.
    v = RValue{RValue::Kind::Ref, 0, 0, id};
    return true;
  }

  bool Array(int32_t id, int32_t length, uint8_t bt, uint8_t primitive, RValue& v, int depth) {
    RArray a;
    // Holds the id while the elements are read, as in Object, and is replaced when they are
    // complete.
    _g->entries.emplace(id, RArray{});
    if (!Elements(length, bt, primitive, a, depth)) return false;
    _g->entries[id] = std::move(a);
    v = RValue{RValue::Kind::Ref, 0, 0, id};
    return true;
  }

  // asValue is false for top-level records, where references, nulls and bare primitives are
  // refused because nothing would receive them.
  bool Record(uint8_t type, RValue& v, int depth, bool asValue) {
    // Each nested record uses call stack, so nesting is capped. References do not nest, so long
    // chains linked by id stay shallow.
    if (depth > kMaxDepth) return false;
    switch (type) {
      case BinaryLibrary: {
        int32_t id;
        std::string name;
        if (!I32(id) || id == 0 || _g->libraries.count(id) || !Text(name)) return false;
        _g->libraries.emplace(id, std::move(name));
        if (!asValue) return true;
        uint8_t next;  // a library record goes before the value it serves
        // depth is not raised here; refusing a second library record in a row keeps this recursion
        // to one extra step.
        return U8(next) && next != BinaryLibrary && Record(next, v, depth, true);
      }
      case ClassWithMembersAndTypes: case SystemClassWithMembersAndTypes: case ClassWithMembers:
      case SystemClassWithMembers:
        return Class(type, v, depth);
      case ClassWithId: {
        int32_t id, meta;
        if (!I32(id) || !NewId(id) || !I32(meta)) return false;
        // Finds the layout by the id of the object that introduced it, so that object must come
        // earlier in the stream.
        auto it = _layouts.find(meta);
        if (it == _layouts.end()) return false;
        ClassLayout layout = it->second;
        return Object(id, layout, v, depth);
      }
      case BinaryObjectString: {
        int32_t id;
        std::string s;
        if (!I32(id) || !NewId(id) || !Text(s)) return false;
        _g->entries.emplace(id, std::move(s));
        v = RValue{RValue::Kind::Ref, 0, 0, id};
        return true;
      }
      case BinaryArray: {
        int32_t id, rank, length;
        uint8_t arrayType, bt, primitive = 0;
        // Only arrays with one dimension and no lower bound are accepted.
        if (!I32(id) || !NewId(id) || !U8(arrayType) || !I32(rank) || arrayType != 0 || rank != 1 ||
            !I32(length) || length < 0 || !U8(bt) || !AdditionalInfo(bt, primitive))
          return false;
        return Array(id, length, bt, primitive, v, depth);
      }
      case ArraySinglePrimitive: {
        int32_t id, length;
        uint8_t primitive;
        if (!I32(id) || !NewId(id) || !I32(length) || length < 0 || !U8(primitive)) return false;
        return Array(id, length, BtPrimitive, primitive, v, depth);
      }
      case ArraySingleObject: case ArraySingleString: {
        int32_t id, length;
        if (!I32(id) || !NewId(id) || !I32(length) || length < 0) return false;
        return Array(id, length, BtObject, 0, v, depth);
      }
      case MemberReference: {
        int32_t id;
        // The target is not looked up, as it may come later in the stream. A reference that is
        // never defined shows up as null in the graph's lookups.
        if (!asValue || !I32(id) || id == 0) return false;
        v = RValue{RValue::Kind::Ref, 0, 0, id};
        return true;
      }
      case ObjectNull:
        if (!asValue) return false;
        v = RValue{};
        return true;
      case MemberPrimitiveTyped: {
        uint8_t primitive;
        return asValue && U8(primitive) && Primitive(primitive, v);
      }
      // Null runs end up here when they stand for a class member; only Elements accepts them.
      default:
        return false;
    }
  }

  std::span<const uint8_t> _d;
  size_t _pos = 0;
  size_t _elementBudget;
  ReadGraph* _g = nullptr;
  // Keyed by the id of the object whose record carried the layout.
  std::unordered_map<int32_t, ClassLayout> _layouts;
};

}  // namespace

std::vector<uint8_t> Write(const WriteGraph& graph) { return Writer(graph).Run(); }

namespace {
// A stream's records, each built once, cost at most a few times the stream's
// length; the factor leaves room for a few shared references.
constexpr uint64_t kMappingBudgetPerByte = 64;
constexpr uint64_t kMappingBudgetBase = 1u << 16;
}  // namespace

std::optional<ReadGraph> Read(std::span<const uint8_t> bytes, size_t* consumed) {
  ReadGraph g;
  if (!Parser(bytes).Run(g, consumed)) return std::nullopt;
  // Uses the consumed length when the caller asked for it, so that trailing bytes do not raise the
  // budget. A stream of 1000 bytes gets 64 * 1000 + 65536 = 129536.
  g.mappingBudget = kMappingBudgetPerByte * (consumed ? *consumed : bytes.size()) + kMappingBudgetBase;
  return g;
}

namespace {
// Bytes a mapped entry costs beyond its texts: about what a record keeps per
// object, element or text.
constexpr uint64_t kEntryCost = 32;

// The entry when the budget still covers `cost` of building from it.
template <class T>
const T* Charged(const ReadGraph& g, int32_t id, auto cost) {
  // An unknown id and an entry of another type both give null and cost nothing.
  auto it = g.entries.find(id);
  const T* e = it == g.entries.end() ? nullptr : std::get_if<T>(&it->second);
  if (!e) return nullptr;
  const uint64_t c = cost(*e);
  // Emptying the budget makes later lookups fail as well, since each costs at least kEntryCost.
  // Repeated lookups pay again, which bounds the work when many references share one large entry.
  if (c > g.mappingBudget) {
    g.mappingBudget = 0;
    return nullptr;
  }
  g.mappingBudget -= c;
  return e;
}
}  // namespace

// The pointer refers into the graph and is not a copy. An object with 3 values costs 32 * 4 = 128.
const RObject* ReadGraph::Object(int32_t id) const {
  return Charged<RObject>(*this, id, [](const RObject& o) { return kEntryCost * (1 + o.values.size()); });
}

const RArray* ReadGraph::Array(int32_t id) const {
  return Charged<RArray>(*this, id, [](const RArray& a) { return kEntryCost * (1 + a.elements.size()); });
}

const std::string* ReadGraph::Text(int32_t id) const {
  return Charged<std::string>(*this, id, [](const std::string& s) { return kEntryCost + s.size(); });
}

// The first request pays for the whole text and makes one copy; later ones share it for a flat
// fee. A text of 200 bytes costs 232 once and 32 after that.
std::shared_ptr<const std::string> ReadGraph::SharedText(int32_t id) const {
  if (auto it = sharedTexts.find(id); it != sharedTexts.end()) {
    if (kEntryCost > mappingBudget) {
      mappingBudget = 0;
      return nullptr;
    }
    mappingBudget -= kEntryCost;
    return it->second;
  }
  const std::string* s = Text(id);
  if (!s) return nullptr;
  return sharedTexts.emplace(id, std::make_shared<const std::string>(*s)).first->second;
}

std::optional<std::string> ReadGraph::LibraryName(int32_t libraryId) const {
  auto it = libraries.find(libraryId);
  if (it == libraries.end()) return std::nullopt;
  std::string name = it->second.substr(0, it->second.find(','));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Takes the first match if a class repeats a member name.
std::optional<size_t> ReadGraph::Member(const RClass& c, std::string_view name) {
  for (size_t i = 0; i < c.memberNames.size(); ++i)
    if (c.memberNames[i] == name) return i;
  return std::nullopt;
}

// The object is charged before its class is compared, so a mismatch costs budget too. A system
// class never matches, because library id 0 has no name.
const RObject* ObjectOfClass(const ReadGraph& g, const RValue& v, std::string_view cls, std::string_view library) {
  if (v.kind != RValue::Kind::Ref) return nullptr;
  const RObject* o = g.Object(v.ref);
  if (!o) return nullptr;
  const RClass& c = g.ClassOf(*o);
  if (c.name != cls || g.LibraryName(c.libraryId) != library) return nullptr;
  return o;
}

std::optional<RValue> MemberValue(const ReadGraph& g, const RObject& o, std::string_view name) {
  auto i = ReadGraph::Member(g.ClassOf(o), name);
  if (!i) return std::nullopt;
  // The index is in range, as the parser reads exactly one value per member name.
  return o.values[*i];
}

// Only an exact Int32 counts; other integer types give nothing, even when the value would fit.
std::optional<int32_t> Int32Member(const ReadGraph& g, const RObject& o, std::string_view name) {
  auto v = MemberValue(g, o, name);
  if (!v || v->kind != RValue::Kind::Primitive || v->primitive != PrimitiveType::Int32) return std::nullopt;
  return static_cast<int32_t>(v->number);
}

// The outer optional is empty on failure: no such member, not a text, or budget used up. The inner
// one is empty when the member is there but null.
std::optional<std::optional<std::string>> TextMember(const ReadGraph& g, const RObject& o, std::string_view name) {
  auto v = MemberValue(g, o, name);
  if (!v) return std::nullopt;
  if (v->kind == RValue::Kind::Null) return std::optional<std::string>();
  if (v->kind != RValue::Kind::Ref) return std::nullopt;
  const std::string* s = g.Text(v->ref);
  if (!s) return std::nullopt;
  return std::optional<std::string>(*s);
}

}  // namespace ChangeList::Nrbf
