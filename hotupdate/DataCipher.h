#pragma once
// The cipher of the hot-update data files: AES-256 in CBC mode with PKCS7
// padding under the build's fixed key and initialisation vector, no header,
// no length, no tag. Fixed key and vector make the stored form a function of
// the plain bytes, which the update relies on when it compares hashes.
//
// Plain C++ over OpenSSL EVP, usable on any thread. The cipher operation
// streams: Update on pool threads as the data arrives, Final where the
// operation finishes (for encryption that is the main thread). Output goes
// straight into the caller's result buffer; nothing else holds a copy of the
// data.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace SorvaHybrid {

// Key and vector of the data files. They are build settings kept as base64
// texts (the key 44 characters for 32 bytes, the vector 24 for 16), read
// from configuration; nothing in code holds their values.
struct DataCipherKeys {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 16> iv{};

  // None unless both texts are canonical base64 of exactly 32 and 16 bytes.
  static std::optional<DataCipherKeys> FromBase64(std::string_view keyText, std::string_view ivText);
};

// Failure texts of the cipher operation.
inline constexpr std::string_view kCryptSourceEmptyText = "Crypt failed source is null or empty";
inline constexpr std::string_view kCryptCreateTaskFailedText = "Crypt failed create task failed";
std::string CryptHashMismatchText(std::string_view target, std::string_view result);
// The synchronous transformation's failure: "Faile: " + message.
std::string CryptSynchronousFailureText(std::string_view message);

class DataCipher {
 public:
  DataCipher(bool isEncrypt, const DataCipherKeys& keys);
  ~DataCipher();
  DataCipher(const DataCipher&) = delete;
  DataCipher& operator=(const DataCipher&) = delete;

  // False when the cipher context could not be set up (ErrorMessage says why).
  bool Valid() const { return _ctx != nullptr; }
  // Writes the transformed bytes of `in` at the start of `out`, which must
  // hold OutputCapacity(in.size()) bytes, and sets `made` to their count;
  // decryption holds back the last block until Final. The room is the
  // caller's, sized once: nothing here fills memory the cipher then
  // overwrites. False on an error, or once `cancel` is set (looked at between
  // pieces of 256 KiB; ErrorMessage "cancelled"); after a false return the
  // room's bytes mean nothing. A decryption's first Update of
  // kSideBySideFrom bytes or more is cut into segments that a few short-lived
  // threads decrypt side by side (each CBC block needs only its own and the
  // previous stored block); the call returns when all of them have ended,
  // and its output is the same as one context's.
  bool UpdateInto(std::span<const uint8_t> in, std::span<uint8_t> out, size_t& made,
                  const std::atomic<bool>* cancel = nullptr);
  // Encryption: writes the padded last block. Decryption: checks the padding
  // of the held-back block and writes its data; false for bad padding (a
  // wrong key, damaged data) or a length that is not a multiple of 16. `out`
  // holds at least 16 bytes.
  bool FinalInto(std::span<uint8_t> out, size_t& made);
  // UpdateInto for a large output that its owner fills once: `room` holds
  // `made` bytes of output and is made longer, within its capacity, as the
  // cipher goes, by steps of a few MiB whose pages are populated at once
  // before the vector's zero-fill, so neither the cipher nor the fill takes
  // a fault per page. The room's size past `made` means nothing.
  bool UpdateGrowing(std::span<const uint8_t> in, std::vector<uint8_t>& room, size_t& made,
                     const std::atomic<bool>* cancel = nullptr);
  bool FinalGrowing(std::vector<uint8_t>& room, size_t& made);
  // The same, appended to `out`.
  bool Update(std::span<const uint8_t> in, std::vector<uint8_t>& out, const std::atomic<bool>* cancel = nullptr);
  bool Final(std::vector<uint8_t>& out);
  const std::string& ErrorMessage() const { return _error; }

  // Stored length of `plainLength` plain bytes: always 1 to 16 bytes longer.
  static size_t StoredLength(size_t plainLength) { return 16 * (plainLength / 16 + 1); }
  // Room that lets Update and Final turn `inputLength` bytes in either
  // direction without the output ever growing (and copying) on the way: the
  // cipher wants a block of room past what each piece can yield.
  static size_t OutputCapacity(size_t inputLength) { return inputLength + 16; }
  // Below this a decryption stays on the calling thread: starting threads
  // would cost more than they save.
  static constexpr size_t kSideBySideFrom = 8u << 20;
  // Threads of one decryption at most, the calling one included.
  static unsigned SideBySideThreads();

  struct Outcome {
    bool success = false;
    std::vector<uint8_t> result;
    std::string error;  // CryptSynchronousFailureText(...) on failure
  };
  // The whole transformation at once on the calling thread.
  static Outcome Transform(bool isEncrypt, std::span<const uint8_t> source, const DataCipherKeys& keys);

 private:
  bool Fail(const char* what);
  // Sets the error of an Update that ended early (`ran` says why) and returns false.
  bool Ended(int ran, unsigned long error);
  bool SideBySide(size_t inputLength) const;
  bool UpdateSideBySide(std::span<const uint8_t> in, const uint8_t* before, uint8_t* out, bool last, size_t& made,
                        const std::atomic<bool>* cancel);
  static constexpr size_t kPiece = 256u << 10;

  bool _isEncrypt;
  void* _ctx = nullptr;  // EVP_CIPHER_CTX
  bool _fed = false;     // the context has been given bytes
  std::string _error;
};

}  // namespace SorvaHybrid
