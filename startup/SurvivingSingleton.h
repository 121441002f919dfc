#pragma once
// The start-up's singletons that outlive the start scene (scene changer,
// error reporter): a component on an object of its own, named after it and
// marked to survive scene loads, created on first use.
#include "platform/engine/Object.h"

namespace SorvaHybrid {

template <class T>
Platform::Handle<T> SurvivingSingleton(Platform::Handle<T>& instance, const char* objectName) {
  if (!instance) {
    auto* go = Platform::GameObject::Create(objectName);
    Platform::Object::DontDestroyOnLoad(go);
    instance = go->template AddComponent<T>();
  }
  return instance;
}

}  // namespace SorvaHybrid
