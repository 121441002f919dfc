/*
 * Computes MD5 through OpenSSL's EVP interface and returns it as upper-case text. Whole buffers,
 * files and streams follow one path: NewContext starts a digest, updates feed it, and the local
 * Finish closes it and passes the bytes to Bytes2String. The fetched algorithm is the only state
 * shared between calls.
 */
#include "base/MD5Helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace SorvaHot {
namespace {

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// The algorithm is fetched once; contexts are per call.
const EVP_MD* Md5() {
  static const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

Ctx NewContext() {
  Ctx ctx(EVP_MD_CTX_new());
  if (ctx && EVP_DigestInit_ex(ctx.get(), Md5(), nullptr) != 1) ctx.reset();
  return ctx;
}

std::string Finish(EVP_MD_CTX* ctx) {
  // The buffer fits the largest EVP digest. MD5 sets len to 16, so just those bytes become text,
  // 32 characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  return MD5Helper::Bytes2String({digest, len});
}

}  // namespace

std::string MD5Helper::Bytes2String(std::span<const std::uint8_t> digest) {
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    // The high half goes first: 0xA5 gives index 10, 'A', then index 5, '5'.
    out.push_back(_DIGITALS[b >> 4]);
    out.push_back(_DIGITALS[b & 0x0F]);
  }
  return out;
}

struct MD5Helper::Stream::Context {
  Ctx ctx = NewContext();
};

MD5Helper::Stream::Stream() : _ctx(std::make_unique<Context>()) {}
// Defined here, where Context is complete, because unique_ptr needs the full type to delete it.
MD5Helper::Stream::~Stream() = default;
MD5Helper::Stream::Stream(Stream&&) noexcept = default;
MD5Helper::Stream& MD5Helper::Stream::operator=(Stream&&) noexcept = default;

void MD5Helper::Stream::Update(std::span<const std::uint8_t> piece) {
  EVP_DigestUpdate(_ctx->ctx.get(), piece.data(), piece.size());
}

// The qualified name is needed: a plain Finish would find this member and not the function above.
std::string MD5Helper::Stream::Finish() { return SorvaHot::Finish(_ctx->ctx.get()); }

std::string MD5Helper::Bytes2MD5(std::span<const std::uint8_t> bytes) {
  Ctx ctx = NewContext();
  EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size());
  return Finish(ctx.get());
}

std::string MD5Helper::String2MD5(std::string_view input) {
  return Bytes2MD5({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
}

std::optional<std::string> MD5Helper::File2MD5(const std::string& file, std::string* error) {
  auto fail = [&](const char* what) -> std::optional<std::string> {
    if (error) *error = std::string(what) + " " + file + ": " + std::strerror(errno);
    return std::nullopt;
  };
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Could not open");
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Ctx ctx = NewContext();
  static constexpr size_t kChunk = 1 << 20;
  // One 1 MiB buffer serves the whole file, so memory use does not grow with file size.
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk]);
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may overwrite errno, which fail turns into the message, so the read's error is saved
      // and put back.
      int e = errno;
      ::close(fd);
      errno = e;
      return fail("Could not read");
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<size_t>(n));
  }
  ::close(fd);
  return Finish(ctx.get());
}

}  // namespace SorvaHot
