#pragma once
// The Java bridge: acquire a Java class by its dotted name, construct an
// object, call static or instance methods with typed arguments, release the
// handles, reach the player's current activity. On this host the classes are
// served by JavaHost (JavaHost.h); the bridge exists only while the
// application runs on Android, elsewhere every acquisition fails.
//
// A method is found by name, argument kinds, return kind and whether it is
// static, as JNI finds it by signature: calling with the wrong kinds, or an
// instance call of a static method (or the reverse), fails with
// NoSuchMethodError.
// Failures come back as outcomes, never as C++ exceptions. Handles are
// move-only and released by Dispose() or their destructor.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Platform {

using JavaBytes = std::vector<std::uint8_t>;
struct JavaNull {};  // a null reference: fits any String, byte[] or object parameter
struct JavaObjectRef {
  std::uint64_t id = 0;
  std::string className;
};
using JavaValue = std::variant<JavaNull, bool, std::int32_t, std::int64_t, float, double, std::string, JavaBytes, JavaObjectRef>;

enum class JavaKind { Void, Boolean, Int, Long, Float, Double, String, ByteArray, Object };

// The kind an argument value carries (JavaNull answers Object).
JavaKind KindOf(const JavaValue& v);
// Java's own spelling of a kind: "void", "boolean", "int", ..., "byte[]".
const char* KindName(JavaKind k);

// Outcome of one call. `error` holds the Java exception text
// ("java.lang.IllegalStateException: ...") when ok is false. `value` is
// missing for a null result.
template <class R>
struct JavaResult {
  bool ok = false;
  std::optional<R> value;
  std::string error;
  explicit operator bool() const { return ok; }
};
template <>
struct JavaResult<void> {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
};

namespace detail {
struct RawResult {
  bool ok = false;
  JavaValue value;
  std::string error;
};
template <class R>
constexpr JavaKind KindFor() {
  if constexpr (std::is_void_v<R>) return JavaKind::Void;
  else if constexpr (std::is_same_v<R, bool>) return JavaKind::Boolean;
  else if constexpr (std::is_same_v<R, std::int32_t>) return JavaKind::Int;
  else if constexpr (std::is_same_v<R, std::int64_t>) return JavaKind::Long;
  else if constexpr (std::is_same_v<R, float>) return JavaKind::Float;
  else if constexpr (std::is_same_v<R, double>) return JavaKind::Double;
  else if constexpr (std::is_same_v<R, std::string>) return JavaKind::String;
  else if constexpr (std::is_same_v<R, JavaBytes>) return JavaKind::ByteArray;
  else static_assert(sizeof(R) == 0, "no Java kind for this return type");
}
template <class R>
JavaResult<R> Typed(RawResult raw) {
  JavaResult<R> r;
  r.ok = raw.ok;
  r.error = std::move(raw.error);
  if constexpr (!std::is_void_v<R>) {
    if (R* v = std::get_if<R>(&raw.value)) r.value = std::move(*v);
  }
  return r;
}
enum class CallKind { Construct, Static, Instance };
// Handle bookkeeping and dispatch into the host; see JavaHost.cpp.
std::uint64_t AcquireClass(const std::string& name, std::string& error);
RawResult Construct(const std::string& className, std::vector<JavaValue> args, std::uint64_t& objectId);
RawResult Dispatch(CallKind kind, const std::string& className, std::uint64_t objectId, std::string_view method,
                   JavaKind ret, std::vector<JavaValue> args);
std::uint64_t AcquireActivity(std::string& error);
void Release(std::uint64_t handle);
}  // namespace detail

class AndroidJavaClass {
 public:
  // Acquires the class; Valid() is false and Error() says why when the class
  // does not exist or there is no Java bridge on this platform.
  explicit AndroidJavaClass(std::string dottedName);
  ~AndroidJavaClass();
  AndroidJavaClass(AndroidJavaClass&& other) noexcept;
  AndroidJavaClass& operator=(AndroidJavaClass&& other) noexcept;
  AndroidJavaClass(const AndroidJavaClass&) = delete;
  AndroidJavaClass& operator=(const AndroidJavaClass&) = delete;

  bool Valid() const { return handle_ != 0; }
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }

  template <class R = void>
  JavaResult<R> CallStatic(std::string_view method, std::vector<JavaValue> args = {}) const {
    if (!Valid()) return detail::Typed<R>({false, JavaNull{}, "java.lang.IllegalStateException: released class " + name_});
    return detail::Typed<R>(detail::Dispatch(detail::CallKind::Static, name_, 0, method, detail::KindFor<R>(), std::move(args)));
  }

  // Releases the class handle; calling it again does nothing.
  void Dispose();

 private:
  std::string name_;
  std::string error_;
  std::uint64_t handle_ = 0;
};

class AndroidJavaObject {
 public:
  // Constructs an instance of the class with the given constructor arguments.
  AndroidJavaObject(std::string className, std::vector<JavaValue> ctorArgs = {});
  // The engine player's current activity.
  static AndroidJavaObject CurrentActivity();
  ~AndroidJavaObject();
  AndroidJavaObject(AndroidJavaObject&& other) noexcept;
  AndroidJavaObject& operator=(AndroidJavaObject&& other) noexcept;
  AndroidJavaObject(const AndroidJavaObject&) = delete;
  AndroidJavaObject& operator=(const AndroidJavaObject&) = delete;

  bool Valid() const { return handle_ != 0; }
  const std::string& Error() const { return error_; }
  const std::string& ClassName() const { return className_; }
  // The object as a call argument.
  JavaObjectRef Ref() const { return {objectId_, className_}; }

  template <class R = void>
  JavaResult<R> Call(std::string_view method, std::vector<JavaValue> args = {}) const {
    if (!Valid()) return detail::Typed<R>({false, JavaNull{}, "java.lang.IllegalStateException: released object of " + className_});
    return detail::Typed<R>(
        detail::Dispatch(detail::CallKind::Instance, className_, objectId_, method, detail::KindFor<R>(), std::move(args)));
  }

  // Calls a static method of the object's class through the object, as the
  // engine's bridge allows. Like JNI, Call finds only instance methods and
  // CallStatic only static ones; the other kind fails with NoSuchMethodError.
  template <class R = void>
  JavaResult<R> CallStatic(std::string_view method, std::vector<JavaValue> args = {}) const {
    if (!Valid()) return detail::Typed<R>({false, JavaNull{}, "java.lang.IllegalStateException: released object of " + className_});
    return detail::Typed<R>(
        detail::Dispatch(detail::CallKind::Static, className_, 0, method, detail::KindFor<R>(), std::move(args)));
  }

  void Dispose();

 private:
  AndroidJavaObject() = default;
  std::string className_;
  std::string error_;
  std::uint64_t handle_ = 0;
  std::uint64_t objectId_ = 0;
};

}  // namespace Platform
