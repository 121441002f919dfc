#pragma once
// The MS-NRBF object stream as a small object graph, for the serializable
// records of this layer. The writer lays a graph out the way the .NET binary
// formatter does (ids in order of first meeting, objects queued in order of
// first reference, one full class description then ClassWithId, texts
// written once and referenced after), so our streams equal its streams byte
// for byte. The reader takes any layout the format allows for these records
// and gives nothing, never a crash, for damaged or hostile input.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ChangeList::Nrbf {

// ---- Writing ----------------------------------------------------------------

enum class MemberKind : uint8_t { Int32, String, Class, StringArray };

struct MemberInfo {
  std::string name;
  MemberKind kind;
  std::string typeName;  // Class members: the member's class (arrays end in "[]")
};

struct ClassInfo {
  std::string name;
  std::string library;
  std::vector<MemberInfo> members;
};

struct WValue {
  enum class Kind : uint8_t { Null, Int32, String, Ref } kind = Kind::Null;
  int32_t int32 = 0;
  std::string text;
  size_t node = 0;

  static WValue Null() { return {}; }
  static WValue Int(int32_t v) { return {Kind::Int32, v, {}, 0}; }
  static WValue Text(const std::optional<std::string>& s) { return s ? WValue{Kind::String, 0, *s, 0} : Null(); }
  static WValue Ref(size_t n) { return {Kind::Ref, 0, {}, n}; }
};

struct WNode {
  enum class Kind : uint8_t { Object, ClassArray, StringArray } kind = Kind::Object;
  const ClassInfo* cls = nullptr;  // Object
  std::string elementClass;        // ClassArray
  std::string library;             // ClassArray
  std::vector<WValue> values;      // members in class order, or elements
};

struct WriteGraph {
  std::vector<WNode> nodes;  // nodes[0] is the root
  size_t Add(WNode n) {
    nodes.push_back(std::move(n));
    return nodes.size() - 1;
  }
};

std::vector<uint8_t> Write(const WriteGraph& graph);

// ---- Reading ----------------------------------------------------------------

enum PrimitiveType : uint8_t { Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8,
                               Int64 = 9, SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14,
                               UInt32 = 15, UInt64 = 16, String = 18 };

struct RValue {
  enum class Kind : uint8_t { Null, Primitive, Ref } kind = Kind::Null;
  uint8_t primitive = 0;  // PrimitiveType of a Primitive value
  int64_t number = 0;     // integral primitives; others keep 0
  int32_t ref = 0;        // object id of a Ref
};

struct RClass {
  std::string name;
  int32_t libraryId = 0;  // 0: a system class
  std::vector<std::string> memberNames;
};

struct RObject {
  size_t cls;  // index into ReadGraph::classes
  std::vector<RValue> values;
};

struct RArray {
  std::vector<RValue> elements;
};

using REntry = std::variant<std::string, RObject, RArray>;

struct ReadGraph {
  int32_t rootId = 0;
  std::unordered_map<int32_t, REntry> entries;
  std::unordered_map<int32_t, std::string> libraries;
  std::vector<RClass> classes;

  // Entries by id. What mapping into records builds from them is charged
  // against a budget proportional to the stream's length (references are
  // legal, so one object shared a million times would otherwise be built a
  // million times): past it every lookup answers none and the mapping fails.
  // A graph is mapped by one thread at a time.
  const RObject* Object(int32_t id) const;
  const RArray* Array(int32_t id) const;
  const std::string* Text(int32_t id) const;
  // The text as one copy that every reference to it shares: the text is
  // charged when first taken, each later reference only as an entry.
  std::shared_ptr<const std::string> SharedText(int32_t id) const;
  mutable uint64_t mappingBudget = 0;
  mutable std::unordered_map<int32_t, std::shared_ptr<const std::string>> sharedTexts;
  const RClass& ClassOf(const RObject& o) const { return classes[o.cls]; }
  // The library's simple name (before the first comma), or none.
  std::optional<std::string> LibraryName(int32_t libraryId) const;
  // Index of the named member, or none.
  static std::optional<size_t> Member(const RClass& c, std::string_view name);
};

// Parses one stream up to and with MessageEnd; `consumed` gets its length.
std::optional<ReadGraph> Read(std::span<const uint8_t> bytes, size_t* consumed = nullptr);

// ---- Mapping helpers for the records ---------------------------------------

// An object of the named class from the named library (simple name), or null.
const RObject* ObjectOfClass(const ReadGraph& g, const RValue& v, std::string_view cls, std::string_view library);
std::optional<int32_t> Int32Member(const ReadGraph& g, const RObject& o, std::string_view name);
// Outer none: not a text member; inner none: the member is null.
std::optional<std::optional<std::string>> TextMember(const ReadGraph& g, const RObject& o, std::string_view name);
std::optional<RValue> MemberValue(const ReadGraph& g, const RObject& o, std::string_view name);

}  // namespace ChangeList::Nrbf
