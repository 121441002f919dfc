#pragma once
// The outcome of a bridge operation that can fail towards its caller (a
// Java call, a cipher step): ok with a value, or a failure text.
#include <string>
#include <utility>

namespace SorvaHot {

template <class T>
struct Outcome {
  bool ok = false;
  T value{};
  std::string error;

  explicit operator bool() const { return ok; }
  static Outcome Success(T v) { return {true, std::move(v), {}}; }
  static Outcome Failure(std::string e) { return {false, T{}, std::move(e)}; }
};

template <>
struct Outcome<void> {
  bool ok = false;
  std::string error;

  explicit operator bool() const { return ok; }
  static Outcome Success() { return {true, {}}; }
  static Outcome Failure(std::string e) { return {false, std::move(e)}; }
};

}  // namespace SorvaHot
