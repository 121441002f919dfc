#pragma once
// Shared helpers: argument fetching, swaps, dotted versions, static calls
// into the Android layer, byte comparison and whole-file writes.
#include <any>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "platform/android/JavaBridge.h"
#include "platform/hotruntime/HotRuntime.h"

namespace SorvaHot {

class Utils {
 public:
  // defaultValue when param is missing or index is past its end; nullopt for
  // an empty element; the element when it holds a T. An element of another
  // type is a failure: nullopt with *error set.
  template <class T>
  static std::optional<T> Fetch(const std::vector<std::any>* param, std::size_t index,
                                std::optional<T> defaultValue = std::nullopt, std::string* error = nullptr) {
    if (!param || index >= param->size()) return defaultValue;
    const std::any& element = *(param->data() + index);
    if (!element.has_value()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&element)) return *v;
    if (error) *error = "element " + std::to_string(index) + " is not of the requested type";
    return std::nullopt;
  }

  template <class T>
  static void Swap(T& lhs, T& rhs) {
    using std::swap;
    swap(lhs, rhs);
  }
  // Exchanges two elements; nothing when either index is outside the array.
  template <class T>
  static void Swap(std::vector<T>& array, std::size_t i, std::size_t j) {
    if (i < array.size() && j < array.size()) Swap(array[i], array[j]);
  }

  // "1.02.3" -> {1, 2, 3}. nullopt for an empty text or any piece that is
  // not a signed 32-bit decimal (white space around it and a sign allowed;
  // an empty piece fails).
  static std::optional<std::vector<std::int32_t>> GetVersionSegments(std::string_view versionStr);
  static bool IsVersion(std::string_view versionStr);
  // Segment by segment, a missing segment counting as 0: "1.2" vs "1.2.1" is
  // false, "1.2.1" vs "1.2" and "1.2" vs "1.2.0" are true. A text that is not
  // a version gives false (logged through Logger::LogException).
  static bool IsLargerOrEqual(std::string_view versionStr1, std::string_view versionStr2);

  // Calls the static Java method apiName of the class javaClass (dotted,
  // fully qualified) with args, then releases the class handle, also when
  // the call failed. The failure comes back in the result.
  template <class R = void>
  static Platform::JavaResult<R> ExecutionAndroidApi(const std::string& javaClass, std::string_view apiName,
                                                     std::vector<Platform::JavaValue> args = {}) {
    Platform::AndroidJavaClass cls(javaClass);
    if (!cls.Valid()) {
      Platform::JavaResult<R> r;
      r.error = cls.Error();
      return r;
    }
    auto r = cls.template CallStatic<R>(apiName, std::move(args));
    cls.Dispose();
    return r;
  }

  // The type of that full name in the loaded code module dllName; nullptr
  // when either name is empty or the module or type is not there.
  static const Platform::HotType* GetClassTypeFromDll(std::string_view dllName, std::string_view className);

  static bool IsSame(std::span<const std::uint8_t> oldData, std::span<const std::uint8_t> newData);

  // Creates fileName or empties it, writes every byte and closes it; false
  // with *error set on failure. A missing array writes nothing (true).
  static bool SaveByteArray(const Bytes* binData, const std::string& fileName, std::string* error = nullptr);
  static bool SaveByteArray(std::span<const std::uint8_t> binData, const std::string& fileName,
                            std::string* error = nullptr);

  static void ClearSavedData() {}
};

}  // namespace SorvaHot
