/*
 * Joins the record mappings to the NRBF reader and writer: reading parses the bytes into a graph
 * and maps its root to a T, and writing runs the two steps the other way round. The catch-all
 * handlers turn exceptions from either step, failed allocations included, into an empty result.
 */
#pragma once
// Template bodies of BinarySerializer; include BinarySerializer.h instead.
#include "hotupdate/BinarySerializer.h"
#include "hotupdate/NrbfObjectStream.h"

namespace ChangeList {

template <class T>
std::optional<T> BinarySerializer::ConvertFromBytes(std::span<const uint8_t> bytes) {
  try {
    auto g = Nrbf::Read(bytes);
    if (!g) return std::nullopt;
    return NrbfRecord<T>::FromGraph(*g, Nrbf::RValue{Nrbf::RValue::Kind::Ref, 0, 0, g->rootId});
  } catch (...) {
    return std::nullopt;
  }
}

template <class T>
std::optional<T> BinarySerializer::ConvertFromStream(std::istream& ms) {
  try {
    auto start = ms.tellg();
    auto bytes = ReadRest(ms);
    if (!bytes) return std::nullopt;
    size_t used = 0;
    auto g = Nrbf::Read(*bytes, &used);
    if (!g) return std::nullopt;
    auto value = NrbfRecord<T>::FromGraph(*g, Nrbf::RValue{Nrbf::RValue::Kind::Ref, 0, 0, g->rootId});
    if (value) {
      // ReadRest has consumed everything up to the stream's end, so the position is taken back to
      // where the record stopped: with start 2 and 40 bytes used, reading resumes at 42. After a
      // failed read it is not restored.
      ms.clear();
      ms.seekg(start + static_cast<std::streamoff>(used));
    }
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

template <class T>
std::optional<std::vector<uint8_t>> BinarySerializer::ConvertToBytes(const T& data) {
  try {
    Nrbf::WriteGraph g;
    NrbfRecord<T>::ToGraph(data, g);
    return Nrbf::Write(g);
  } catch (...) {
    return std::nullopt;
  }
}

template <class T>
std::optional<T> BinarySerializer::LoadFromBinary(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  return ConvertFromBytes<T>(*bytes);
}

template <class T>
int BinarySerializer::SaveToBinary(const T& data, const std::string& path) {
  auto bytes = ConvertToBytes(data);
  if (!bytes) return -1;
  return WriteFile(*bytes, path);
}

}  // namespace ChangeList
