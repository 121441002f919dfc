#pragma once
// RTL: the static right-to-left text shaper. Convert turns logical-order
// Arabic, Farsi or Urdu text (possibly mixed with left-to-right words, numbers
// and formulas) into the visual-order string of presentation forms that a
// left-to-right glyph renderer draws correctly. Texts are UTF-8; every call
// keeps its own state, so Convert may run on any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace RTLService {

class RTL {
 public:
  // Digit set of the output.
  enum class NumberFormat : uint8_t { Arabic = 0, Farsi = 1, English = 2, Context = 3 };

  // Lines split at "\r\n" and "\n" are shaped and laid out one by one and
  // joined with "\n". isLTRContext true gives the lines a left-to-right base
  // direction. Malformed UTF-8 (or any other failure) gives "".
  static std::string Convert(std::string_view originalText, NumberFormat numberFormat = NumberFormat::Context,
                             bool isLTRContext = false);

  static bool IsRTL(char32_t c);
  static bool IsLTR(char32_t c);
  static bool IsRTLNumber(char32_t c);
  static bool IsLTRNumber(char32_t c);
  static bool IsNumber(char32_t c);
};

}  // namespace RTLService
