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

// Shapes one line held in reverse logical order (cells[0] is the logically
// last character; room for n + 1, the last for a 0 that ends the line):
// writes what the output holds for each character to out (room for n) and
// returns how many it wrote. A Lam-Alef ligature takes two cells, writes
// both with the ligature and gives one output character.
size_t ShapeLine(char32_t* cells, size_t n, char32_t* out, ShapeContext& ctx);

// The digit that c becomes in the given digit set (c itself when unchanged);
// 0 when c is no digit.
char32_t ConvertDigit(char32_t c, RTL::NumberFormat numberFormat);

}  // namespace RTLService
