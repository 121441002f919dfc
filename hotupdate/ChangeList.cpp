/*
 * Converts change lists and their file collections to and from NRBF object graphs, and renders
 * them as text. Reading checks the class and library first, then the members, and gives up on the
 * whole record if one is absent or of the wrong kind; a null list or collection is valid and
 * becomes an empty optional. Writing adds nodes to the graph and returns the index of the record's
 * own node, through which a parent refers to it.
 */
#include "hotupdate/ChangeList.h"

#include <algorithm>

namespace ChangeList {

namespace {

using namespace Nrbf;

constexpr const char* kLibrary = "ZaduzoRide";
constexpr const char* kLibraryFull = "ZaduzoRide, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kCollectionClass = "ChangeList.FileCollection";
constexpr const char* kChangeListClass = "ChangeList.ChangeList";

// Nodes keep a pointer to this description, so it has static lifetime. ToGraph lists its values in
// this member order without names, so the two must change together.
const ClassInfo& CollectionClass() {
  static const ClassInfo c{kCollectionClass,
                           kLibraryFull,
                           {{"Folders", MemberKind::StringArray, {}},
                            {"Files", MemberKind::StringArray, {}},
                            {"Extensions", MemberKind::StringArray, {}}}};
  return c;
}

const ClassInfo& ChangeListClass() {
  static const ClassInfo c{kChangeListClass,
                           kLibraryFull,
                           {{"PathFrom", MemberKind::String, {}},
                            {"PathTo", MemberKind::String, {}},
                            {"Create", MemberKind::Class, kCollectionClass},
                            {"Delete", MemberKind::Class, kCollectionClass},
                            {"Modify", MemberKind::Class, kCollectionClass}}};
  return c;
}

// A missing element still takes its place: {a, none, b} gives a, an empty entry and b, separated
// by newline and tab. A missing list gives the same empty text as a list without elements.
std::string Join(const Texts& t) {
  std::string out;
  if (!t) return out;
  for (size_t i = 0; i < t->size(); ++i) {
    if (i) out += "\n\t";
    if ((*t)[i]) out += (*t)[i]->str();
  }
  return out;
}

// Outer none: not a text array.
std::optional<Texts> ReadTexts(const ReadGraph& g, const RObject& o, const char* name) {
  auto v = MemberValue(g, o, name);
  if (!v) return std::nullopt;
  // The inner none stands for a valid null member; an array without elements gives an empty list
  // instead.
  if (v->kind == RValue::Kind::Null) return Texts();
  if (v->kind != RValue::Kind::Ref) return std::nullopt;
  const RArray* a = g.Array(v->ref);
  if (!a) return std::nullopt;
  std::vector<std::optional<SharedText>> out;
  out.reserve(a->elements.size());
  for (const auto& e : a->elements) {
    if (e.kind == RValue::Kind::Null) {
      // Null elements keep their place in the list, while an element of another kind that is not
      // text rejects the whole array.
      out.emplace_back();
      continue;
    }
    auto s = e.kind == RValue::Kind::Ref ? g.SharedText(e.ref) : nullptr;
    if (!s) return std::nullopt;
    out.emplace_back(SharedText(std::move(s)));
  }
  return Texts(std::move(out));
}

WValue WriteTexts(const Texts& t, WriteGraph& g) {
  // A missing list is written as null and an empty one as an array without elements, so ReadTexts
  // can tell them apart.
  if (!t) return WValue::Null();
  WNode n{WNode::Kind::StringArray, nullptr, {}, {}, {}};
  for (const auto& s : *t) n.values.push_back(s ? WValue::Text(s->str()) : WValue::Null());
  return WValue::Ref(g.Add(std::move(n)));
}

// Outer none means the member is absent or not a file collection; inner none means it was null.
std::optional<std::optional<FileCollection>> ReadCollection(const ReadGraph& g, const RObject& o, const char* name) {
  auto v = MemberValue(g, o, name);
  if (!v) return std::nullopt;
  if (v->kind == RValue::Kind::Null) return std::optional<FileCollection>();
  auto c = NrbfRecord<FileCollection>::FromGraph(g, *v);
  if (!c) return std::nullopt;
  return std::optional<FileCollection>(std::move(*c));
}

}  // namespace

std::string FileCollection::Desc() const {
  return "Folders:\n\t" + Join(Folders) + "\nFiles:\n\t" + Join(Files) + "\nExtensions:\n\t" + Join(Extensions);
}

// Appends names not yet present and keeps the order: {a, b} plus {b, c, c} gives {a, b, c}, as the
// search also covers names just added. Duplicates already in Files stay. A missing or empty
// argument leaves Files untouched, even when it is none.
void FileCollection::AddFiles(const Texts& files) {
  if (!files || files->empty()) return;
  std::vector<std::optional<SharedText>> result = Files ? *Files : std::vector<std::optional<SharedText>>{};
  for (const auto& f : *files)
    if (std::find(result.begin(), result.end(), f) == result.end()) result.push_back(f);
  Files = std::move(result);
}

std::string ChangeList::Desc() const {
  auto d = [](const std::optional<FileCollection>& c) { return c ? c->Desc() : std::string("[NULL]"); };
  return "Create " + d(Create) + "\nDelete " + d(Delete) + "\nModify " + d(Modify);
}

std::optional<FileCollection> NrbfRecord<FileCollection>::FromGraph(const ReadGraph& g, const RValue& v) {
  const RObject* o = ObjectOfClass(g, v, kCollectionClass, kLibrary);
  if (!o) return std::nullopt;
  auto fo = ReadTexts(g, *o, "Folders");
  auto fi = ReadTexts(g, *o, "Files");
  auto e = ReadTexts(g, *o, "Extensions");
  if (!fo || !fi || !e) return std::nullopt;
  return FileCollection(std::move(*fo), std::move(*fi), std::move(*e));
}

size_t NrbfRecord<FileCollection>::ToGraph(const FileCollection& c, WriteGraph& g) {
  // The object is added empty, ahead of its arrays, and filled through its index at the end, when
  // the references to those arrays exist.
  size_t n = g.Add({WNode::Kind::Object, &CollectionClass(), {}, {}, {}});
  std::vector<WValue> values;
  values.push_back(WriteTexts(c.Folders, g));
  values.push_back(WriteTexts(c.Files, g));
  values.push_back(WriteTexts(c.Extensions, g));
  g.nodes[n].values = std::move(values);
  return n;
}

std::optional<ChangeList> NrbfRecord<ChangeList>::FromGraph(const ReadGraph& g, const RValue& v) {
  const RObject* o = ObjectOfClass(g, v, kChangeListClass, kLibrary);
  if (!o) return std::nullopt;
  auto pf = TextMember(g, *o, "PathFrom");
  auto pt = TextMember(g, *o, "PathTo");
  auto c = ReadCollection(g, *o, "Create");
  auto d = ReadCollection(g, *o, "Delete");
  auto m = ReadCollection(g, *o, "Modify");
  if (!pf || !pt || !c || !d || !m) return std::nullopt;
  return ChangeList(std::move(*pf), std::move(*pt), std::move(*c), std::move(*d), std::move(*m));
}

size_t NrbfRecord<ChangeList>::ToGraph(const ChangeList& c, WriteGraph& g) {
  size_t n = g.Add({WNode::Kind::Object, &ChangeListClass(), {}, {}, {}});
  std::vector<WValue> values{WValue::Text(c.PathFrom), WValue::Text(c.PathTo)};
  // The order must follow ChangeListClass: both paths, then Create, Delete and Modify.
  for (const auto* fc : {&c.Create, &c.Delete, &c.Modify})
    values.push_back(*fc ? WValue::Ref(NrbfRecord<FileCollection>::ToGraph(**fc, g)) : WValue::Null());
  g.nodes[n].values = std::move(values);
  return n;
}

}  // namespace ChangeList
