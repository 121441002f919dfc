#pragma once
// MD5 (RFC 1321) of bytes, texts and files, as 32 upper-case hexadecimal
// digits: the one form in which every hash of the data pipeline is stored
// and compared. Each call uses its own digest context, so calls may overlap
// on any threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace SorvaHot {

class MD5Helper {
 public:
  static std::string Bytes2MD5(std::span<const std::uint8_t> bytes);
  // MD5 of the text's UTF-8 bytes.
  static std::string String2MD5(std::string_view input);
  // MD5 of the file's whole content; nullopt with *error set when the file
  // cannot be opened or read.
  static std::optional<std::string> File2MD5(const std::string& file, std::string* error = nullptr);
  // Digest bytes to text, high four bits first, from "0123456789ABCDEF".
  static std::string Bytes2String(std::span<const std::uint8_t> digest);

  static constexpr std::string_view _DIGITALS = "0123456789ABCDEF";

  // The MD5 of bytes that arrive in pieces, so data can be hashed in the
  // same pass that reads or makes it, while it is still in cache. One
  // thread at a time.
  class Stream {
   public:
    Stream();
    ~Stream();
    Stream(Stream&&) noexcept;
    Stream& operator=(Stream&&) noexcept;
    void Update(std::span<const std::uint8_t> piece);
    // The text of everything given so far; the stream is spent afterwards.
    std::string Finish();

   private:
    struct Context;
    std::unique_ptr<Context> _ctx;
  };
};

}  // namespace SorvaHot
