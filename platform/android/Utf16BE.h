#pragma once
// Texts cross the Java bridge as UTF-16BE bytes without a byte-order mark:
// the UTF-16 code units of the text, high byte first. Supplementary
// characters become surrogate pairs.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Utf16BE {

// UTF-8 in; malformed sequences (bad bytes, overlong forms, encoded
// surrogates, values past U+10FFFF) each become U+FFFD, as a Java String
// built from such bytes would hold.
std::vector<std::uint8_t> Encode(std::string_view utf8);

// UTF-16BE in, UTF-8 out; a lone surrogate or a trailing odd byte becomes
// U+FFFD.
std::string Decode(std::span<const std::uint8_t> bytes);

}  // namespace Platform::Utf16BE
