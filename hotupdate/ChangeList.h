#pragma once
// The difference between two folders: what to create, delete and modify to
// go from PathFrom to PathTo; a serializable record of the library
// "ZaduzoRide" (class "ChangeList.ChangeList").
#include <optional>
#include <string>

#include "hotupdate/FileCollection.h"

namespace ChangeList {

class ChangeList {
 public:
  std::optional<std::string> PathFrom;
  std::optional<std::string> PathTo;
  std::optional<FileCollection> Create;
  std::optional<FileCollection> Delete;
  std::optional<FileCollection> Modify;

  // Create holds folders cfo and files cfi, Delete files d, Modify files m.
  ChangeList(std::optional<std::string> pf, std::optional<std::string> pt, Texts cfo, Texts cfi, Texts d, Texts m)
      : PathFrom(std::move(pf)),
        PathTo(std::move(pt)),
        Create(FileCollection(std::move(cfo), std::move(cfi))),
        Delete(FileCollection(std::nullopt, std::move(d))),
        Modify(FileCollection(std::nullopt, std::move(m))) {}
  ChangeList(std::optional<std::string> pf, std::optional<std::string> pt, std::optional<FileCollection> c,
             std::optional<FileCollection> d, std::optional<FileCollection> m)
      : PathFrom(std::move(pf)), PathTo(std::move(pt)), Create(std::move(c)), Delete(std::move(d)), Modify(std::move(m)) {}

  // "Create …\nDelete …\nModify …" with each collection's Desc or "[NULL]".
  std::string Desc() const;
  bool operator==(const ChangeList&) const = default;
};

template <>
struct NrbfRecord<ChangeList> {
  static std::optional<ChangeList> FromGraph(const Nrbf::ReadGraph& g, const Nrbf::RValue& v);
  static size_t ToGraph(const ChangeList& c, Nrbf::WriteGraph& g);
};

}  // namespace ChangeList
