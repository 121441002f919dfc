#pragma once
// A value whose storage belongs to the hot-update side: read through its
// installed getter (the default without one), written through its installed
// setter (dropped without one). It keeps no value of its own. Only the hook
// registry makes them. Main thread only.
#include <functional>
#include <utility>

namespace SorvaHot {

class GlobalBridge;

template <class T>
class ValueBridge {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  ValueBridge(const ValueBridge&) = delete;
  ValueBridge& operator=(const ValueBridge&) = delete;

  // Replaces both functions; either may be empty.
  void SetData(Getter getter, Setter setter) {
    _getter = std::move(getter);
    _setter = std::move(setter);
  }
  T Value() const { return _getter ? _getter() : _defaultValue; }
  void SetValue(T value) const {
    if (_setter) _setter(std::move(value));
  }
  // What a read gives while no getter is installed.
  const T& DefaultValue() const { return _defaultValue; }

 private:
  friend class GlobalBridge;
  ValueBridge() : _defaultValue{} {}
  explicit ValueBridge(T defaultValue) : _defaultValue(std::move(defaultValue)) {}

  Getter _getter;
  Setter _setter;
  const T _defaultValue;
};

}  // namespace SorvaHot
