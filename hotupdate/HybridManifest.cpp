#include "hotupdate/HybridManifest.h"

namespace ChangeList {

namespace {

using namespace Nrbf;
using SorvaHybrid::HybridManifest;
using SorvaHybrid::HybridManifestItem;

constexpr const char* kLibrary = "SorvaHybrid";
constexpr const char* kLibraryFull = "SorvaHybrid, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kItemClass = "SorvaHybrid.HybridManifestItem";
constexpr const char* kManifestClass = "SorvaHybrid.HybridManifest";

const ClassInfo& ItemClass() {
  static const ClassInfo c{kItemClass, kLibraryFull, {{"_start", MemberKind::Int32, {}}, {"_length", MemberKind::Int32, {}}}};
  return c;
}

const ClassInfo& ManifestClass() {
  static const ClassInfo c{kManifestClass,
                           kLibraryFull,
                           {{"_lengthIn", MemberKind::Int32, {}},
                            {"_hashIn", MemberKind::String, {}},
                            {"_lengthOut", MemberKind::Int32, {}},
                            {"_hashOut", MemberKind::String, {}},
                            {"_version", MemberKind::Int32, {}},
                            {"_metaItems", MemberKind::Class, std::string(kItemClass) + "[]"},
                            {"_dataItems", MemberKind::Class, std::string(kItemClass) + "[]"}}};
  return c;
}

// Outer none: not an item array.
std::optional<HybridManifest::Items> ReadItems(const ReadGraph& g, const RObject& o, const char* name) {
  auto v = MemberValue(g, o, name);
  if (!v) return std::nullopt;
  if (v->kind == RValue::Kind::Null) return HybridManifest::Items();
  if (v->kind != RValue::Kind::Ref) return std::nullopt;
  const RArray* a = g.Array(v->ref);
  if (!a) return std::nullopt;
  std::vector<std::optional<HybridManifestItem>> items;
  items.reserve(a->elements.size());
  for (const auto& e : a->elements) {
    if (e.kind == RValue::Kind::Null) {
      items.emplace_back();
      continue;
    }
    auto item = NrbfRecord<HybridManifestItem>::FromGraph(g, e);
    if (!item) return std::nullopt;
    items.emplace_back(*item);
  }
  return HybridManifest::Items(std::move(items));
}

WValue WriteItems(const HybridManifest::Items& items, WriteGraph& g) {
  if (!items) return WValue::Null();
  size_t array = g.Add({WNode::Kind::ClassArray, nullptr, kItemClass, kLibraryFull, {}});
  std::vector<WValue> values;
  for (const auto& item : *items)
    values.push_back(item ? WValue::Ref(NrbfRecord<HybridManifestItem>::ToGraph(*item, g)) : WValue::Null());
  g.nodes[array].values = std::move(values);
  return WValue::Ref(array);
}

}  // namespace

std::optional<HybridManifestItem> NrbfRecord<HybridManifestItem>::FromGraph(const ReadGraph& g, const RValue& v) {
  const RObject* o = ObjectOfClass(g, v, kItemClass, kLibrary);
  if (!o) return std::nullopt;
  auto start = Int32Member(g, *o, "_start");
  auto length = Int32Member(g, *o, "_length");
  if (!start || !length) return std::nullopt;
  return HybridManifestItem(*start, *length);
}

size_t NrbfRecord<HybridManifestItem>::ToGraph(const HybridManifestItem& item, WriteGraph& g) {
  return g.Add({WNode::Kind::Object, &ItemClass(), {}, {}, {WValue::Int(item.Start()), WValue::Int(item.Length())}});
}

std::optional<HybridManifest> NrbfRecord<HybridManifest>::FromGraph(const ReadGraph& g, const RValue& v) {
  const RObject* o = ObjectOfClass(g, v, kManifestClass, kLibrary);
  if (!o) return std::nullopt;
  auto lengthIn = Int32Member(g, *o, "_lengthIn");
  auto hashIn = TextMember(g, *o, "_hashIn");
  auto lengthOut = Int32Member(g, *o, "_lengthOut");
  auto hashOut = TextMember(g, *o, "_hashOut");
  auto version = Int32Member(g, *o, "_version");
  auto meta = ReadItems(g, *o, "_metaItems");
  auto data = ReadItems(g, *o, "_dataItems");
  if (!lengthIn || !hashIn || !lengthOut || !hashOut || !version || !meta || !data) return std::nullopt;
  return HybridManifest(*lengthIn, *hashIn, *lengthOut, *hashOut, *version, std::move(*meta), std::move(*data));
}

size_t NrbfRecord<HybridManifest>::ToGraph(const HybridManifest& m, WriteGraph& g) {
  size_t root = g.Add({WNode::Kind::Object, &ManifestClass(), {}, {}, {}});
  std::vector<WValue> values{WValue::Int(m.LengthIn()), WValue::Text(m.HashIn()),  WValue::Int(m.LengthOut()),
                             WValue::Text(m.HashOut()), WValue::Int(m.Version()), WValue::Null(), WValue::Null()};
  values[5] = WriteItems(m.MetaItems(), g);
  values[6] = WriteItems(m.DataItems(), g);
  g.nodes[root].values = std::move(values);
  return root;
}

}  // namespace ChangeList
