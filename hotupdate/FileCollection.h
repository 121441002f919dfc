#pragma once
// Folders, files and extensions of one side of a folder difference; a
// serializable record of the library "ZaduzoRide" (class
// "ChangeList.FileCollection").
#include <optional>
#include <string>
#include <vector>

#include "hotupdate/BinarySerializer.h"

namespace ChangeList {

// A text array that may be missing, with entries that may be missing.
using Texts = std::optional<std::vector<std::optional<std::string>>>;

class FileCollection {
 public:
  Texts Folders;
  Texts Files;
  Texts Extensions;

  FileCollection(Texts fo, Texts fi, Texts e = std::nullopt)
      : Folders(std::move(fo)), Files(std::move(fi)), Extensions(std::move(e)) {}

  // "Folders:\n\t…\nFiles:\n\t…\nExtensions:\n\t…", entries joined by "\n\t".
  std::string Desc() const;
  // Appends each given entry not yet in Files, in order; nothing for none.
  void AddFiles(const Texts& files);
  bool operator==(const FileCollection&) const = default;
};

template <>
struct NrbfRecord<FileCollection> {
  static std::optional<FileCollection> FromGraph(const Nrbf::ReadGraph& g, const Nrbf::RValue& v);
  static size_t ToGraph(const FileCollection& c, Nrbf::WriteGraph& g);
};

}  // namespace ChangeList
