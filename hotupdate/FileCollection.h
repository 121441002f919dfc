#pragma once
// Folders, files and extensions of one side of a folder difference; a
// serializable record of the library "ZaduzoRide" (class
// "ChangeList.FileCollection").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotupdate/BinarySerializer.h"

namespace ChangeList {

// One entry of a text array. A stream writes each text once and refers to
// it after, and entries read from one text share one copy of it: a text met
// a thousand times costs its length once, not a thousand times.
class SharedText {
 public:
  SharedText(std::string s) : _s(std::make_shared<const std::string>(std::move(s))) {}
  SharedText(const char* s) : SharedText(std::string(s)) {}
  explicit SharedText(std::shared_ptr<const std::string> s) : _s(std::move(s)) {}

  const std::string& str() const { return *_s; }
  operator const std::string&() const { return *_s; }
  bool operator==(const SharedText& o) const { return _s == o._s || *_s == *o._s; }

 private:
  std::shared_ptr<const std::string> _s;
};

// A text array that may be missing, with entries that may be missing.
using Texts = std::optional<std::vector<std::optional<SharedText>>>;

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
