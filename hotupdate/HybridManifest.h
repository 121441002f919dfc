#pragma once
// The hot-update manifest: MD5 and length of the data blob in plain (In) and
// stored (Out) form, the data set's version and the byte ranges of the items
// inside the plain blob (metadata images, code modules). It travels as an
// MS-NRBF object stream of the class "SorvaHybrid.HybridManifest" from the
// library "SorvaHybrid"; the server side writes it, the start-up reads it
// through ChangeList::BinarySerializer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hotupdate/BinarySerializer.h"

namespace SorvaHybrid {

class HybridManifestItem {
 public:
  // For the build side and tests; the start-up only reads items.
  HybridManifestItem(int32_t start, int32_t length) : _start(start), _length(length) {}
  int32_t Start() const { return _start; }
  int32_t Length() const { return _length; }
  bool operator==(const HybridManifestItem&) const = default;

 private:
  int32_t _start;
  int32_t _length;
};

class HybridManifest {
 public:
  // An array may be missing, and so may each of its entries.
  using Items = std::optional<std::vector<std::optional<HybridManifestItem>>>;

  // For the build side and tests; the start-up only reads manifests.
  HybridManifest(int32_t lengthIn, std::optional<std::string> hashIn, int32_t lengthOut,
                 std::optional<std::string> hashOut, int32_t version, Items metaItems, Items dataItems)
      : _lengthIn(lengthIn), _hashIn(std::move(hashIn)), _lengthOut(lengthOut), _hashOut(std::move(hashOut)),
        _version(version), _metaItems(std::move(metaItems)), _dataItems(std::move(dataItems)) {}

  int32_t LengthIn() const { return _lengthIn; }
  const std::optional<std::string>& HashIn() const { return _hashIn; }
  int32_t LengthOut() const { return _lengthOut; }
  const std::optional<std::string>& HashOut() const { return _hashOut; }
  int32_t Version() const { return _version; }
  const Items& MetaItems() const { return _metaItems; }
  const Items& DataItems() const { return _dataItems; }
  bool operator==(const HybridManifest&) const = default;

 private:
  int32_t _lengthIn;
  std::optional<std::string> _hashIn;
  int32_t _lengthOut;
  std::optional<std::string> _hashOut;
  int32_t _version;
  Items _metaItems;
  Items _dataItems;
};

}  // namespace SorvaHybrid

namespace ChangeList {

template <>
struct NrbfRecord<SorvaHybrid::HybridManifestItem> {
  static std::optional<SorvaHybrid::HybridManifestItem> FromGraph(const Nrbf::ReadGraph& g, const Nrbf::RValue& v);
  static size_t ToGraph(const SorvaHybrid::HybridManifestItem& item, Nrbf::WriteGraph& g);
};

template <>
struct NrbfRecord<SorvaHybrid::HybridManifest> {
  static std::optional<SorvaHybrid::HybridManifest> FromGraph(const Nrbf::ReadGraph& g, const Nrbf::RValue& v);
  static size_t ToGraph(const SorvaHybrid::HybridManifest& manifest, Nrbf::WriteGraph& g);
};

}  // namespace ChangeList
