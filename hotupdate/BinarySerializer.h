#pragma once
// Reads and writes the system's serializable records as MS-NRBF object
// streams, the stream format of the .NET binary formatter. No operation
// throws: readers give none, ConvertToBytes none, SaveToBinary -1 on any
// error. The operations keep no state, so calls may overlap.
//
// Records: SorvaHybrid::HybridManifest, SorvaHybrid::HybridManifestItem,
// ChangeList::FileCollection, ChangeList::ChangeList.
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ChangeList {

// How one record type maps onto the object graph; specialised by each record.
template <class T>
struct NrbfRecord;

class BinarySerializer {
 public:
  // The root object of the stream in `bytes`, when it is a T.
  template <class T>
  static std::optional<T> ConvertFromBytes(std::span<const uint8_t> bytes);
  // The root object of the stream that starts at the current position; after
  // a successful read the position is just past the stream's end.
  template <class T>
  static std::optional<T> ConvertFromStream(std::istream& ms);
  template <class T>
  static std::optional<std::vector<uint8_t>> ConvertToBytes(const T& data);
  // The root object of the stream held in the file (which must exist).
  template <class T>
  static std::optional<T> LoadFromBinary(const std::string& path);
  // Creates or truncates the file and writes the stream: 0, or -1 on error.
  template <class T>
  static int SaveToBinary(const T& data, const std::string& path);

 private:
  static std::optional<std::vector<uint8_t>> ReadRest(std::istream& ms);
  static std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
  static int WriteFile(const std::vector<uint8_t>& bytes, const std::string& path);
};

}  // namespace ChangeList

#include "hotupdate/BinarySerializerImpl.h"
