/*
 * Edits the ordered list by position or by handle equality.
 */
#include "platform/render/CameraStack.h"

#include <algorithm>

namespace Platform {

// The index is clamped before the iterator is formed, since an iterator past end() is undefined;
// with two entries, 99 becomes 2.
void CameraStack::Insert(std::size_t index, Handle<Camera> camera) {
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(std::min(index, entries_.size())), camera);
}

bool CameraStack::Remove(Handle<Camera> camera) {
  auto it = std::find(entries_.begin(), entries_.end(), camera);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

bool CameraStack::Contains(Handle<Camera> camera) const {
  return std::find(entries_.begin(), entries_.end(), camera) != entries_.end();
}

}  // namespace Platform
