// Code loading: the verified local blob is decrypted and cut into the items
// that the local manifest lists; metadata images are registered first, then
// the code modules are loaded, each from its bytes.
#include <streambuf>

#include "bridge/HybridDuplicate.h"
#include "hotupdate/BinarySerializer.h"
#include "platform/engine/Console.h"
#include "platform/engine/ThreadPool.h"
#include "platform/hotruntime/HotRuntime.h"
#include "startup/HybridManifestCheck.h"
#include "startup/HybridStart.h"

namespace SorvaHybrid {

namespace {

// LoadSafeFile shows this same text when its decrypt step fails, so the box alone does not tell
// which of the two stages gave up.
constexpr const char* kCheckPart1Failed = "[HT-015] check part1 failed";
// An item that its handler rejects this many times in a row ends the pass.
constexpr int kItemTries = 3;

// A read-only stream over a shared buffer, so the plain blob is not copied.
class BufferStreamBuf : public std::streambuf {
 public:
  // The get area points straight into the shared bytes, which the member keeps alive; nobody may
  // resize them while the stream exists.
  explicit BufferStreamBuf(DataBuffer data) : _data(std::move(data)) {
    char* begin = reinterpret_cast<char*>(_data->data());
    setg(begin, begin, begin + _data->size());
  }

 protected:
  // Turns a relative seek into an absolute one. In a 100-byte blob with the reader at 40, cur +5
  // gives 45 and end -10 gives 90.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    return seekpos(pos_type(base + off), which);
  }
  // A position equal to the size is valid and reads nothing; one byte further is refused and
  // leaves the reader where it was.
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    const off_type at = off_type(pos);
    if (!(which & std::ios_base::in) || at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos;
  }

 private:
  DataBuffer _data;
};

class BufferStream : public std::istream {
 public:
  // The base is built before _buf exists, so it starts without a buffer. Setting the buffer
  // afterwards also clears the bad state that a null buffer causes.
  explicit BufferStream(DataBuffer data) : std::istream(nullptr), _buf(std::move(data)) { rdbuf(&_buf); }

 private:
  BufferStreamBuf _buf;
};

bool RegisterMetadata(const DataBuffer& bytes) {
  try {
    const auto result = Platform::HotRuntime::RegisterSuperSetMetadata(std::span<const uint8_t>(*bytes));
    // A retry in LoadData starts again at the first item, so images registered in an earlier round
    // come back here and must count as accepted.
    return result == Platform::MetadataResult::Ok || result == Platform::MetadataResult::AlreadyRegistered;
  } catch (...) {
    return false;
  }
}

// A failure or an exception becomes false, which DoLoadData counts as a rejection instead of the
// exception ending the routine.
bool LoadCodeModule(const DataBuffer& bytes) {
  try {
    auto loaded = Platform::HotRuntime::LoadModule(std::span<const uint8_t>(*bytes));
    if (!loaded) Platform::Console::Warning("Code module failed to load: " + loaded.error);
    return static_cast<bool>(loaded);
  } catch (...) {
    return false;
  }
}

}  // namespace

// Returns only once both passes have completed. Every round reads manifest and blob from disk
// again, so files mended while the failure box is open are picked up by the next one.
Platform::Routine HybridStart::LoadData() {
  SetProgress(0.90f);
  // Outlives the rounds so that 0.95 is reported once, however many retries follow.
  bool itemsLoading = false;
  while (true) {
    std::optional<HybridManifest> manifest;
    co_await LoadSafeFile(*_LOCAL_MANIFEST_PATH, std::nullopt, std::nullopt, [&](const DataBuffer& bytes) {
      if (!bytes || bytes->empty()) return false;
      manifest = ChangeList::BinarySerializer::ConvertFromBytes<HybridManifest>(*bytes);
      return manifest && manifest->HashIn() && !manifest->HashIn()->empty();
    });

    DataBuffer plain;
    if (manifest) {
      co_await LoadSafeFile(*_LOCAL_DATA_PATH, std::nullopt, manifest->HashOut().value_or(""),
                            [&](const DataBuffer& bytes) {
                              if (!bytes || bytes->empty()) return false;
                              plain = bytes;
                              return true;
                            });
    }

    // A vanished manifest or blob, an item outside the blob, or an item
    // that will not load ends in the failure box, not in an endless retry.
    bool loaded = false;
    // Anything outside the blob would hand the runtime short or zero-filled
    // bytes.
    if (plain && ItemsInside(manifest->MetaItems(), plain->size()) &&
        ItemsInside(manifest->DataItems(), plain->size())) {
      if (!itemsLoading) SetProgress(0.95f);
      itemsLoading = true;
      auto ms = std::make_shared<BufferStream>(plain);
      // DoLoadData has no return value and reports through this flag. It is reset between the
      // passes, or a finished metadata pass would pass for loaded code.
      auto complete = std::make_shared<bool>(false);
      co_await DoLoadData(ms, manifest->MetaItems(), [](int32_t, const DataBuffer& b) { return RegisterMetadata(b); },
                          kItemTries, complete);
      if (*complete) {
        *complete = false;
        co_await DoLoadData(ms, manifest->DataItems(), [](int32_t, const DataBuffer& b) { return LoadCodeModule(b); },
                            kItemTries, complete);
      }
      loaded = *complete;
    }
    if (loaded) co_return;

    // The answer's value is ignored: either one leads to another round after a short pause.
    auto answered = std::make_shared<bool>(false);
    ChooseFinishOrNot(HybridDuplicate::GetUserId().value_or(""), kCheckPart1Failed,
                      [answered](bool) { *answered = true; });
    auto hasAnswer = [answered] { return *answered; };
    co_await Platform::WaitUntil(hasAnswer);
    co_await Platform::WaitForSeconds(_GENERAL_SPAN);
  }
}

// Reads items strictly in order and moves on only when the handler accepts one. An empty list
// completes at once; a maxTries of 0 or less sets no limit on rejections. On giving up, complete
// is left untouched, so the caller must pass it in as false.
Platform::Routine HybridStart::DoLoadData(std::shared_ptr<std::istream> ms, HybridManifest::Items items,
                                          std::function<bool(int32_t index, const DataBuffer& bytes)> onDataLoaded,
                                          int maxTries, std::shared_ptr<bool> complete) {
  const size_t count = items ? items->size() : 0;  // a missing array counts as empty
  size_t index = 0;
  int rejected = 0;
  while (index < count) {
    const auto& item = (*items)[index];
    DataBuffer buffer;
    Platform::Task<std::streamsize> task;
    bool started = false;
    try {
      if (!item) throw std::runtime_error("no item");
      buffer = NewDataBuffer(SorvaHot::Bytes(static_cast<size_t>(item->Length())));
      // A short read leaves the stream in a failed state, and without this each later seek would
      // fail too.
      ms->clear();
      if (!ms->seekg(item->Start(), std::ios_base::beg)) throw std::runtime_error("seek");
      const std::streamsize length = item->Length();
      // The job holds its own shares of stream and buffer. The count read is not compared with the
      // length, so callers must pass items that lie inside the stream, as LoadData does through
      // ItemsInside.
      task = Platform::ThreadPool::Run([ms, buffer, length] {
        ms->read(reinterpret_cast<char*>(buffer->data()), length);
        return ms->gcount();
      });
      started = true;
    } catch (...) {
    }
    // A catch block cannot co_await, so the flag carries the failure out here. These retries leave
    // rejected as it is; only faulted reads and refused items count towards maxTries.
    if (!started) {
      co_await Platform::WaitForSeconds(_GENERAL_SPAN);
      continue;
    }
    co_await task;
    if (!task.IsFaulted() && onDataLoaded(static_cast<int32_t>(index), buffer)) {
      ++index;
      rejected = 0;
      continue;
    }
    // With a limit of 3, the third rejection in a row ends the pass; before that, the same item is
    // read again in the next frame.
    if (maxTries > 0 && ++rejected >= maxTries) co_return;
    co_await Platform::NextFrame{};
  }
  if (complete) *complete = true;
}

}  // namespace SorvaHybrid
