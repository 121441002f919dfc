#pragma once
// Callback types of the base utilities. Callback<> takes nothing,
// Callback<T> one argument (message-box buttons pass their box), Callback2
// two, CallbackObj one scene object.
#include <functional>

#include "platform/engine/Object.h"

namespace SorvaHot {

template <class... T>
using Callback = std::function<void(T...)>;
template <class T1, class T2>
using Callback2 = std::function<void(T1, T2)>;
using CallbackObj = std::function<void(Platform::Handle<Platform::GameObject>)>;

}  // namespace SorvaHot
