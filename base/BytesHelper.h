#pragma once
// Raw little-endian packing of numbers into a byte array at any offset, no
// alignment needed. A value goes in only when all its bytes fit inside the
// array (0 <= p and p + width <= size); otherwise nothing is written and the
// answer is false.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

class BytesHelper {
 public:
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, std::int64_t v) { return Put(bytes, p, v); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, std::int32_t v) { return Put(bytes, p, v); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, std::uint32_t v) { return Put(bytes, p, v); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, float v) { return Put(bytes, p, std::bit_cast<std::uint32_t>(v)); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, double v) { return Put(bytes, p, std::bit_cast<std::uint64_t>(v)); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, std::int16_t v) { return Put(bytes, p, v); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, std::uint16_t v) { return Put(bytes, p, v); }
  static bool MoveToBytes(std::span<std::uint8_t> bytes, int p, std::int8_t v) { return Put(bytes, p, v); }

 private:
  template <class T>
  static bool Put(std::span<std::uint8_t> bytes, int p, T v) {
    if (p < 0 || static_cast<std::size_t>(p) > bytes.size() || bytes.size() - static_cast<std::size_t>(p) < sizeof(T))
      return false;
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[static_cast<std::size_t>(p) + i] = static_cast<std::uint8_t>(u >> (8 * i));
    return true;
  }
};
