#pragma once
// A process-wide map from camera to one value, keyed by the camera's handle
// (its id), never by address. An entry stays until it is removed or the
// registry is cleared, also after its camera has been destroyed. Lookups
// allocate nothing.
#include <cstddef>
#include <unordered_map>

#include "platform/render/Camera.h"

template <class V>
class CameraRegistry {
 public:
  using CameraHandle = Platform::Handle<Platform::Camera>;
  struct Entry {
    CameraHandle camera;
    V value;
  };

  // Sets or adds: the last registration for a camera wins.
  V& Set(CameraHandle camera, V value) {
    auto& e = map_[camera.id()];
    e.camera = camera;
    e.value = std::move(value);
    return e.value;
  }
  // The camera's entry, adding an empty one first when there is none.
  V& GetOrAdd(CameraHandle camera) {
    auto& e = map_[camera.id()];
    e.camera = camera;
    return e.value;
  }
  bool Remove(CameraHandle camera) { return map_.erase(camera.id()) > 0; }
  V* Find(Platform::ObjectId camera) {
    auto it = map_.find(camera);
    return it == map_.end() ? nullptr : &it->second.value;
  }
  V* Find(CameraHandle camera) { return Find(camera.id()); }
  bool Contains(CameraHandle camera) const { return map_.count(camera.id()) > 0; }
  void Clear() { map_.clear(); }
  std::size_t size() const { return map_.size(); }
  void Reserve(std::size_t n) { map_.reserve(n); }

 private:
  std::unordered_map<Platform::ObjectId, Entry> map_;
};
