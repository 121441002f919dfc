/*
 * Copies and reads files with an MD5 check of the content, and runs AES-CBC over a buffer. Both
 * file operations have one shape: the public method hands a single-attempt function to a retry
 * loop, and a failing attempt leaves its text in a local string that reaches the caller when the
 * last attempt fails too. A copy is built in a temporary beside the target and renamed over it
 * once the hashes agree.
 */
#include "base/Util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <openssl/evp.h>

#include "base/Format.h"
#include "base/MD5Helper.h"
#include "platform/engine/FileUtil.h"

namespace SorvaBuild {
namespace {

// Reads errno, so call it right after the failed call, before a close can overwrite the value.
std::string Errno(std::string_view what, const std::string& path) {
  return SorvaHot::Format("{0} {1}: {2}", what, path, std::strerror(errno));
}

// Copies src into a new locked temporary beside dst (mode of src), synced
// to disk.
bool CopyInto(const std::string& src, const std::string& dst, Platform::FileUtil::LockedTemporary& tmp,
              std::string& error) {
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = Errno("Could not open", src);
    return false;
  }
  struct stat st {};
  // Only the nine permission bits are kept, so 0100640 gives 0640. A source that is not a regular
  // file, such as a pipe, gives 0644.
  mode_t mode = (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) ? (st.st_mode & 0777) : 0644;
  std::string why;
  tmp = Platform::FileUtil::LockedTemporary::Create(dst, mode, &why);
  if (!tmp.Valid()) {
    error = SorvaHot::Format("Could not create a temporary beside {0}: {1}", dst, why);
    ::close(in);
    return false;
  }
  const int out = tmp.Fd();
  bool ok = true;
  static constexpr size_t kChunk = 1 << 20;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (;;) {
    ssize_t n = ::read(in, buf.get(), kChunk);
    // A signal came before any byte was read, so the call is simply made again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Errno("Could not read", src);
      ok = false;
      break;
    }
    if (n == 0) break;
    // write may take fewer bytes than asked. With n = 1000 and a first write of 600, the next call
    // gets 400 bytes from offset 600.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.get() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = Errno("Could not write", dst);
        ok = false;
        break;
      }
      done += w;
    }
    // The break above leaves only the inner loop; this one stops the reading.
    if (!ok) break;
  }
  // Synced before the rename, or a crash could leave the new name on content that never reached
  // the disk.
  if (ok && ::fsync(out) != 0) {
    error = Errno("Could not sync", dst);
    ok = false;
  }
  ::close(in);
  return ok;
}

// A rename changes the folder, so the folder needs its own sync for the new name to outlast a
// crash. Failures are ignored, as the copy is already in place.
void SyncFolderOf(const std::string& path) {
  auto dir = std::filesystem::path(path).parent_path();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// One attempt of SafeCopyFile.
bool CopyOnce(const std::string& f1, const std::string& f2, std::string& error) {
  Platform::FileUtil::RemoveStaleTemporaries(f2);
  Platform::FileUtil::LockedTemporary tmp;
  if (!CopyInto(f1, f2, tmp, error)) {
    tmp.Discard();
    return false;
  }
  // The source is read a second time for its hash, so a source that changed since the copy shows
  // up as a mismatch.
  auto m1 = SorvaHot::MD5Helper::File2MD5(f1, &error);
  auto m2 = m1 ? SorvaHot::MD5Helper::File2MD5(tmp.Path(), &error) : std::nullopt;
  if (!m1 || !m2) {
    tmp.Discard();
    return false;
  }
  if (*m1 != *m2) {
    error = SorvaHot::Format("Failed to copy file {0} to {1}, md5: {2} vs {3}", f1, f2, *m1, *m2);
    tmp.Discard();
    return false;
  }
  const std::string tmpPath = tmp.Path();
  if (!tmp.RenameOver(f2)) {
    error = Errno("Could not rename onto", f2);
    ::unlink(tmpPath.c_str());
    return false;
  }
  SyncFolderOf(f2);
  return true;
}

std::optional<SorvaHot::Bytes> ReadOnce(const std::string& file, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Errno("Could not find file", file);
    return std::nullopt;
  }
  SorvaHot::Bytes bytes;
  struct stat st {};
  // The size is only a hint that saves reallocations; the loop reads to end-of-file, whatever
  // fstat said.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  std::uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Errno("Could not read", file);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  // The file is opened and read again here, so a change between the two reads fails the attempt.
  auto onDisk = SorvaHot::MD5Helper::File2MD5(file, &error);
  if (!onDisk) return std::nullopt;
  const std::string ofBytes = SorvaHot::MD5Helper::Bytes2MD5(bytes);
  if (*onDisk != ofBytes) {
    error = SorvaHot::Format("Failed to read bytes from {0}, md5: {1} vs {2}", file, *onDisk, ofBytes);
    return std::nullopt;
  }
  return bytes;
}

// Counter from -1; retry while it stays at most maxRetryCount.
template <class Attempt>
auto Retrying(int maxRetryCount, Attempt attempt) {
  // With a limit of 2 there are four attempts: failures becomes 0, 1, 2, and only 3 is above the
  // limit. A limit of -1 gives one attempt.
  for (int failures = -1;;) {
    auto r = attempt();
    if (r) return r;
    if (++failures > maxRetryCount) return r;
  }
}

// A context from EVP_CIPHER_CTX_new must go back through OpenSSL's own call, not through delete.
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

std::string Util::RUNTIMEDATA_FILEPATH() {
  return SorvaHot::Format("Assets/SorvaBuild/Resources/{0}.asset", RUNTIMEDATA_FILENAME);
}

bool Util::SafeCopyFile(const std::string& f1, const std::string& f2, int maxRetryCount, std::string* error) {
  // Kept apart from *error, so a success after failed attempts leaves the caller's string
  // untouched.
  std::string last;
  const bool ok = Retrying(maxRetryCount, [&] { return CopyOnce(f1, f2, last); });
  if (!ok && error) *error = last;
  return ok;
}

std::optional<SorvaHot::Bytes> Util::SafeReadBytes(const std::string& file, int maxRetryCount, std::string* error) {
  std::string last;
  auto r = Retrying(maxRetryCount, [&] { return ReadOnce(file, last); });
  if (!r && error) *error = last;
  return r;
}

std::optional<SorvaHot::Bytes> Util::HybridDataCryptor::DoCrypt(bool isEncrypt, std::span<const std::uint8_t> source,
                                                                std::span<const std::uint8_t> key,
                                                                std::span<const std::uint8_t> iv) {
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                             : key.size() == 32 ? EVP_aes_256_cbc()
                                                : nullptr;
  // OpenSSL gets bare pointers and would read 16 bytes of iv whatever the span holds, so the
  // lengths are checked first.
  if (!cipher || iv.size() != 16) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  std::optional<SorvaHot::Bytes> result;
  if (ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), isEncrypt ? 1 : 0) == 1) {
    // Padding adds 1 to 16 bytes: 0 bytes become 16, and 16 become 32.
    SorvaHot::Bytes out(source.size() + 16);
    size_t done = 0, written = 0;
    bool ok = true;
    // The cipher counts in int: feed large buffers in pieces.
    while (ok && done < source.size()) {
      const size_t piece = std::min<size_t>(source.size() - done, size_t{1} << 30);
      int n = 0;
      ok = EVP_CipherUpdate(ctx.get(), out.data() + written, &n, source.data() + done, static_cast<int>(piece)) == 1;
      done += piece;
      // n can differ from the piece, as the cipher holds back bytes until a block can be released,
      // so input and output are counted apart.
      written += static_cast<size_t>(n);
    }
    int tail = 0;
    // Encrypting, this writes the last padded block; decrypting, it checks the padding and fails
    // on a partial block. The result is set only here, so an earlier failure returns nullopt.
    if (ok && EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) == 1) {
      // Encrypting 40 bytes gives 32 from the update and 16 from the final call, so the buffer of
      // 56 shrinks to 48.
      out.resize(written + static_cast<size_t>(tail));
      result = std::move(out);
    }
  }
  SafeDispose(ctx);
  return result;
}

}  // namespace SorvaBuild
