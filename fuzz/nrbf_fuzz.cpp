// MS-NRBF object streams: the manifest (remote "_cld" manifest and the local
// "_cli" file) and the change list. A stream that reads must write back to a
// stream that reads as the same record.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hotupdate/BinarySerializer.h"
#include "hotupdate/ChangeList.h"
#include "hotupdate/HybridManifest.h"

namespace {
template <class T>
void RoundTrip(std::span<const uint8_t> bytes) {
  auto record = ChangeList::BinarySerializer::ConvertFromBytes<T>(bytes);
  if (!record) return;
  auto written = ChangeList::BinarySerializer::ConvertToBytes(*record);
  if (!written) std::abort();
  auto again = ChangeList::BinarySerializer::ConvertFromBytes<T>(*written);
  if (!again || !(*again == *record)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  RoundTrip<SorvaHybrid::HybridManifest>(bytes);
  RoundTrip<ChangeList::ChangeList>(bytes);
  return 0;
}
