/*
 * Runs one LZMA decode on a pool thread and ends by setting the flag that KeepWaiting reads. Both
 * Create forms queue the same Decode, which tells them apart by whether bytes holds a value.
 * Failures go to the log, and the waiter sees only Success().
 */
#include "hotupdate/DecodeCoroutine.h"

#include <filesystem>

#include "base/Logger.h"
#include "base/Utils.h"
#include "hotupdate/Lzma.h"
#include "platform/engine/ThreadPool.h"

namespace SorvaHot {

DecodeCoroutine::DecodeCoroutine(std::optional<Bytes> b, std::string in, std::string out)
    : bytes(std::move(b)), inPath(std::move(in)), outPath(std::move(out)) {}

std::shared_ptr<DecodeCoroutine> DecodeCoroutine::Create(std::string inPath, std::string outPath) {
  std::shared_ptr<DecodeCoroutine> self(new DecodeCoroutine(std::nullopt, std::move(inPath), std::move(outPath)));
  Platform::ThreadPool::Run([self] { Decode(self); });
  return self;
}

std::shared_ptr<DecodeCoroutine> DecodeCoroutine::Create(Bytes bytes, std::string outPath) {
  std::shared_ptr<DecodeCoroutine> self(new DecodeCoroutine(std::move(bytes), "", std::move(outPath)));
  Platform::ThreadPool::Run([self] { Decode(self); });
  return self;
}

void DecodeCoroutine::Decode(const std::shared_ptr<DecodeCoroutine>& self) {
  // The work item owns the object, so a waiter that gives up frees nothing.
  try {
    if (self->bytes) {
      self->inPath = self->outPath + "_@decode@";
      std::string error;
      if (!Utils::SaveByteArray(*self->bytes, self->inPath, &error)) throw std::runtime_error(error);
    }
    {
      // Held for the decode alone; saving and removing the temporary input happen outside it.
      std::lock_guard lock(lzma::LockObj);
      const int r = lzma::LzmaUtilDecode(self->inPath, self->outPath, false);
      self->_success = r == 1;
      if (r != 1) Logger::LogError([&] { return "Error in decoding:" + std::to_string(r) + "  " + self->inPath; });
    }
    if (self->bytes) {
      std::error_code ec;
      std::filesystem::remove(self->inPath, ec);
      // Logged by the catch below, while _success keeps the decode's result.
      if (ec) throw std::runtime_error(ec.message());
    }
  } catch (const std::exception& e) {
    Logger::LogException(e);
  }
  // Reached after a caught exception too, or the waiter would never resume. _success is written
  // before this store, so whoever sees finished set also sees its value.
  self->finished.store(true, std::memory_order_release);
}

}  // namespace SorvaHot
