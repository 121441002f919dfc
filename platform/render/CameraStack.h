#pragma once
// The overlay cameras that a base camera renders after itself, in order.
// Shared: whoever holds the stack sees later changes to it (a live list), and
// it stays valid after its base camera is gone. Entries are handles, so a
// destroyed camera reads empty in the list until it is removed.
#include <cstddef>
#include <vector>

#include "platform/engine/Object.h"

namespace Platform {

class Camera;

class CameraStack {
 public:
  using Entries = std::vector<Handle<Camera>>;

  // Appends (a camera may appear more than once, as in any list).
  void Add(Handle<Camera> camera) { entries_.push_back(camera); }
  // Inserts before position index; an index past the end appends.
  void Insert(std::size_t index, Handle<Camera> camera);
  // Removes the first occurrence; false when absent.
  bool Remove(Handle<Camera> camera);
  bool Contains(Handle<Camera> camera) const;
  void Clear() { entries_.clear(); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Handle<Camera>& operator[](std::size_t i) const { return entries_[i]; }
  const Entries& cameras() const { return entries_; }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

  // Handle rewriting for a copied tree (Instantiate).
  void RemapReferences(const Remapper& remap) {
    for (auto& e : entries_) remap(e);
  }

 private:
  Entries entries_;
};

}  // namespace Platform
