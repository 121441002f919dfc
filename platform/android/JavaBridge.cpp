/*
 * Manages handle lifetime for the Java class and object wrappers. Constructors and CurrentActivity
 * acquire through the detail functions, moves hand the handle over, and Dispose or the destructor
 * releases it. A handle of 0 means nothing is owned, and a failed acquisition leaves its reason in
 * error_ instead of throwing.
 */
#include "platform/android/JavaBridge.h"

#include <utility>

namespace Platform {
namespace detail {
std::uint64_t ActivityId();
}

AndroidJavaClass::AndroidJavaClass(std::string dottedName) : name_(std::move(dottedName)) {
  handle_ = detail::AcquireClass(name_, error_);
}
AndroidJavaClass::~AndroidJavaClass() { Dispose(); }
// Zeroing the source's handle keeps its destructor from releasing what this object now owns.
AndroidJavaClass::AndroidJavaClass(AndroidJavaClass&& o) noexcept
    : name_(std::move(o.name_)), error_(std::move(o.error_)), handle_(std::exchange(o.handle_, 0)) {}
AndroidJavaClass& AndroidJavaClass::operator=(AndroidJavaClass&& o) noexcept {
  // Without this check, self-assignment would release the handle it is about to keep.
  if (this != &o) {
    Dispose();
    name_ = std::move(o.name_);
    error_ = std::move(o.error_);
    handle_ = std::exchange(o.handle_, 0);
  }
  return *this;
}
void AndroidJavaClass::Dispose() {
  // The member is cleared before the release, so a second Dispose finds 0.
  if (handle_ != 0) detail::Release(std::exchange(handle_, 0));
}

AndroidJavaObject::AndroidJavaObject(std::string className, std::vector<JavaValue> ctorArgs)
    : className_(std::move(className)) {
  detail::RawResult r = detail::Construct(className_, std::move(ctorArgs), handle_);
  if (!r.ok) error_ = std::move(r.error);
  objectId_ = handle_;
}
AndroidJavaObject AndroidJavaObject::CurrentActivity() {
  AndroidJavaObject o;
  o.className_ = "android.app.Activity";
  o.handle_ = detail::AcquireActivity(o.error_);
  // An activity's id is fetched separately, whereas a constructed object uses its handle as its
  // id.
  if (o.handle_ != 0) o.objectId_ = detail::ActivityId();
  return o;
}
AndroidJavaObject::~AndroidJavaObject() { Dispose(); }
AndroidJavaObject::AndroidJavaObject(AndroidJavaObject&& o) noexcept
    : className_(std::move(o.className_)),
      error_(std::move(o.error_)),
      handle_(std::exchange(o.handle_, 0)),
      objectId_(std::exchange(o.objectId_, 0)) {}
AndroidJavaObject& AndroidJavaObject::operator=(AndroidJavaObject&& o) noexcept {
  if (this != &o) {
    Dispose();
    className_ = std::move(o.className_);
    error_ = std::move(o.error_);
    handle_ = std::exchange(o.handle_, 0);
    objectId_ = std::exchange(o.objectId_, 0);
  }
  return *this;
}
void AndroidJavaObject::Dispose() {
  if (handle_ != 0) detail::Release(std::exchange(handle_, 0));
}

}  // namespace Platform
