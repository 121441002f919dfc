#include "hotupdate/HybridDataCryptor.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/TrailingMD5.h"
#include "platform/engine/HugePages.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ThreadPool.h"

namespace SorvaHybrid {
namespace {
std::mutex g_keyMutex;
std::optional<DataCipherKeys> g_keys;
bool g_loaded = false;

// What one attempt's pool task owns: the cipher, the input and the output,
// so an attempt given up at the deadline frees nothing the task still uses.
struct CryptWork {
  CryptWork(bool encrypt, const DataCipherKeys& keys) : cipher(encrypt, keys) {}
  DataCipher cipher;
  // Reserved once for the whole result, lengthened as the cipher goes and
  // written in place; `made` bytes of it are the cipher's so far.
  SorvaHot::Bytes output;
  size_t made = 0;
  // Set when the attempt gives up: the task stops at its next piece and the
  // output goes with the last owner, before a later attempt grows another.
  std::atomic<bool> cancel{false};
  // The hash of the output so far, taken alongside the cipher when a large
  // result is to be checked; an encryption's last block is added to it on
  // the main thread after Final.
  std::optional<SorvaHot::MD5Helper::Stream> md5;
  size_t hashed = 0;  // bytes of the output in md5
};

// Below this, hashing the result afterwards costs less than a thread.
constexpr size_t kTrailingHashBytes = 1 << 20;
// Pieces handed to the cipher between two marks for the hashing thread.
constexpr size_t kHashedPiece = 1 << 20;

// Runs the cipher over all of `source` into work.output; with `trailing`,
// the hash of the output is taken a little behind on a thread of its own.
// Without, the cipher has the whole source at once, which lets a large
// decryption run side by side.
bool UpdateAll(CryptWork& work, std::span<const uint8_t> source, SorvaHot::TrailingMD5* trailing) {
  if (!trailing) return work.cipher.UpdateGrowing(source, work.output, work.made, &work.cancel);
  for (size_t at = 0; at < source.size(); at += kHashedPiece) {
    if (!work.cipher.UpdateGrowing(source.subspan(at, std::min(kHashedPiece, source.size() - at)), work.output,
                                   work.made, &work.cancel))
      return false;
    trailing->Publish(work.made);
  }
  return true;
}

bool UpdateHashing(CryptWork& work, std::span<const uint8_t> source, bool encrypt) {
  SorvaHot::TrailingMD5 trailing(work.output.data());
  if (!UpdateAll(work, source, &trailing)) return false;
  // A decryption ends here: its padding is checked with the last bytes.
  if (!encrypt && !work.cipher.FinalGrowing(work.output, work.made)) return false;
  work.md5 = trailing.Collect(work.made);
  work.hashed = work.made;
  return true;
}
}  // namespace

void HybridDataCryptor::SetKeys(const DataCipherKeys& keys) {
  std::lock_guard lock(g_keyMutex);
  g_keys = keys;
  g_loaded = true;
}

bool HybridDataCryptor::SetKeys(std::string_view keyBase64, std::string_view ivBase64) {
  auto keys = DataCipherKeys::FromBase64(keyBase64, ivBase64);
  if (!keys) return false;
  SetKeys(*keys);
  return true;
}

std::optional<DataCipherKeys> HybridDataCryptor::Keys() {
  std::lock_guard lock(g_keyMutex);
  if (!g_loaded) {
    g_loaded = true;
    if (auto text = Platform::Resources::LoadBytes("HybridCryptoSettings")) {
      auto j = nlohmann::json::parse(*text, nullptr, false);
      if (j.is_object() && j.value("_dataKey", nlohmann::json()).is_string() &&
          j.value("_dataIV", nlohmann::json()).is_string())
        g_keys = DataCipherKeys::FromBase64(j["_dataKey"].get<std::string>(), j["_dataIV"].get<std::string>());
    }
  }
  return g_keys;
}

HybridDataCryptor::HybridDataCryptor(bool isEncrypt, DataBuffer source, std::string resultHash, int retryCount,
                                     float timeout, bool checkInput)
    : HybridDataOperator(retryCount, timeout, checkInput),
      _isEncrypt(isEncrypt),
      _source(std::move(source)),
      _resultHash(std::move(resultHash)) {}

void HybridDataCryptor::DoCheckInput() {
  HybridDataOperator::DoCheckInput();
  CheckFail(!_source || _source->empty(), std::string(kCryptSourceEmptyText));
}

Platform::Routine HybridDataCryptor::OperationAction() {
  std::shared_ptr<CryptWork> work;
  Platform::Task<bool> task;
  if (auto keys = Keys(); keys && _source) {
    work = std::make_shared<CryptWork>(_isEncrypt, *keys);
    if (work->cipher.Valid()) {
      // The output is taken on the pool thread: mapping tens of MiB can wait
      // there behind another thread's unmapping, never in a frame.
      const bool hash = !_resultHash.empty() && _source->size() > kTrailingHashBytes;
      task = Platform::ThreadPool::Run([work, source = _source, encrypt = _isEncrypt, hash] {
        // The output never moves in this room, which the hashing thread needs.
        Platform::ReserveLarge(work->output, DataCipher::OutputCapacity(source->size()));
        const bool ok = hash ? UpdateHashing(*work, *source, encrypt)
                             // A decryption ends in the task: bad padding is a task failure.
                             : UpdateAll(*work, *source, nullptr) &&
                                   (encrypt || work->cipher.FinalGrowing(work->output, work->made));
        if (!ok) work->output = {};
        return ok;
      });
    }
  }
  if (!task.Valid()) {
    if (!Finish()) Fail(std::string(kCryptCreateTaskFailedText));
    co_return;
  }
  const float deadline = Deadline();
  auto ended = [task, deadline] { return task.IsCompleted() || Now() > deadline; };
  co_await Platform::WaitUntil(ended);
  if (task.IsCompleted() && !task.IsFaulted() && task.Result() &&
      (!_isEncrypt || work->cipher.FinalGrowing(work->output, work->made))) {
    work->output.resize(work->made);
    if (work->md5) work->md5->Update(std::span(work->output).subspan(work->hashed));
    _result = NewDataBuffer(std::move(work->output));
    if (_resultHash.empty()) {
      Succeed();
    } else {
      auto md5 = std::make_shared<std::string>();
      if (work->md5)
        *md5 = work->md5->Finish();
      else
        co_await HashBuffer(_result, md5);
      if (*md5 == _resultHash) {
        Succeed();
      } else {
        Fail(CryptHashMismatchText(_resultHash, *md5));
      }
    }
  }
  if (work && !task.IsCompleted()) work->cancel.store(true);
  SafeDispose(task);
  work.reset();
}

void HybridDataCryptor::SynchronousOperation() {
  auto keys = Keys();
  if (!keys) {
    Fail(CryptSynchronousFailureText("no data-file key is configured"));
    return;
  }
  static const SorvaHot::Bytes kEmpty;
  auto out = DataCipher::Transform(_isEncrypt, _source ? *_source : kEmpty, *keys);
  if (!out.success) {
    Fail(out.error);
    return;
  }
  _result = NewDataBuffer(std::move(out.result));
  Succeed();
}

}  // namespace SorvaHybrid
