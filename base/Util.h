#pragma once
// Build-side and verified file helpers. SafeCopyFile and SafeReadBytes check
// their work by MD5 and retry at once; after maxRetryCount + 2 failed
// attempts they give the last attempt's failure text. SafeDispose releases
// without ever failing; DoCrypt is AES-CBC with PKCS7 padding over a whole
// buffer.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace SorvaBuild {

class Util {
 public:
  static constexpr std::string_view RUNTIMEDATA_FILENAME = "RuntimeData";
  // Where the build tools keep the record's asset; not read at run time.
  static std::string RUNTIMEDATA_FILEPATH();

  // Copies f1 to f2 so that f2 is either its old self or a verified copy:
  // each attempt copies to a temporary file beside f2, syncs it, compares its
  // MD5 with f1's and only then renames it over f2. On failure returns false
  // with *error set ("Failed to copy file {0} to {1}, md5: {2} vs {3}" for a
  // mismatch) and leaves f2 as it was.
  static bool SafeCopyFile(const std::string& f1, const std::string& f2, int maxRetryCount = 2,
                           std::string* error = nullptr);
  // The whole file, once the MD5 of the bytes read equals the file's MD5 on
  // disk ("Failed to read bytes from {0}, md5: {1} vs {2}" otherwise).
  static std::optional<SorvaHot::Bytes> SafeReadBytes(const std::string& file, int maxRetryCount = 2,
                                                      std::string* error = nullptr);

  // Runs preDispose, then releases `disposable` (Dispose() or reset()),
  // swallowing every failure. A missing disposable runs neither.
  template <class D>
  static void SafeDispose(D& disposable, const std::function<void()>& preDispose = {}) {
    if constexpr (requires { static_cast<bool>(disposable); }) {
      if (!static_cast<bool>(disposable)) return;
    }
    if (preDispose) {
      try {
        preDispose();
      } catch (...) {
      }
    }
    try {
      if constexpr (requires { disposable.Dispose(); }) disposable.Dispose();
      else disposable.reset();
    } catch (...) {
    }
  }

  class HybridDataCryptor {
   public:
    // AES (key of 16, 24 or 32 bytes), CBC, PKCS7, iv of 16 bytes. nullopt on
    // any failure: wrong key or iv length, bad padding, damaged input.
    static std::optional<SorvaHot::Bytes> DoCrypt(bool isEncrypt, std::span<const std::uint8_t> source,
                                                  std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);
  };
};

}  // namespace SorvaBuild
