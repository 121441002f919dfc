#pragma once
// Per-character shaping of one line walked from its logical end: digit sets,
// contextual letter forms from the letter-form table, Lam-Alef ligatures.
#include <cstddef>
#include <span>
#include <string>

#include "rtl/RTL.h"

namespace RTLService {

struct LetterForms {
  char32_t key, isolated, initial, medial, final;
};

// Every row of the letter-form table, in key order.
std::span<const LetterForms> LetterFormTable();
const LetterForms* FindLetterForms(char32_t c);

enum class Form : uint8_t { None, Begin, Middle, End };

// What the shaping of one line remembers between characters: the forms given
// to the last two letters, and the call's settings.
struct ShapeContext {
  Form prevForm = Form::None;
  Form prevPrevForm = Form::None;
  RTL::NumberFormat numberFormat = RTL::NumberFormat::Context;

  void Reset() { prevForm = prevPrevForm = Form::None; }
};

// chars holds the line in reverse logical order: i - 1 is the logically next
// character (already shaped), i + 1 the previous one. Returns what the output
// holds for chars[i]; a Lam-Alef ligature consumes chars[i + 1] too and
// advances i past the lam.
char32_t ShapeChar(std::u32string& chars, size_t& i, ShapeContext& ctx);

// The digit that c becomes in the given digit set (c itself when unchanged);
// 0 when c is no digit.
char32_t ConvertDigit(char32_t c, RTL::NumberFormat numberFormat);

}  // namespace RTLService
