#pragma once
// What a code module sees of the hot-update runtime. A module is a shared
// object that exports one registration function, written with
//
//   SORVA_HOT_MODULE("Game.Main", reg) {
//     reg.Component<Hero>("Game.Hero");                 // templates build it by that name
//     reg.Method("BaseDefine.GetServerCDNUrls", &GetServerCDNUrls);
//     reg.Property("BaseDefine.SERVER_GAME_URL_LIST", [] { return kUrls; });
//     return true;                                      // false fails the load
//   }
//
// Everything registered is staged and only becomes visible when the whole
// registration succeeded. The registrar is an interface, so registering needs
// no symbol of the host; the module's own code reaches engine symbols of the
// host executable (see sorva_code_module in cmake/sorva.cmake).
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"

namespace Platform {

// A static method: found by name and parameter types, called with std::any
// arguments holding exactly those types. Failures (wrong arguments, or an
// exception of the method itself) reach the caller as exceptions.
class HotMethod {
 public:
  using Invoker = std::function<std::any(std::vector<std::any>&)>;
  HotMethod(std::string name, std::vector<std::type_index> parameters, std::type_index result, Invoker invoke)
      : name_(std::move(name)), parameters_(std::move(parameters)), result_(result), invoke_(std::move(invoke)) {}

  // Wraps a typed callable; a void method gives an empty std::any.
  template <class R, class... A>
  static HotMethod From(std::string name, std::function<R(A...)> fn) {
    Invoker invoke = [fn = std::move(fn)](std::vector<std::any>& args) -> std::any {
      return Apply(fn, args, std::index_sequence_for<A...>{});
    };
    return HotMethod(std::move(name), {std::type_index(typeid(std::decay_t<A>))...},
                     std::type_index(typeid(std::decay_t<R>)), std::move(invoke));
  }

  const std::string& Name() const { return name_; }
  const std::vector<std::type_index>& Parameters() const { return parameters_; }
  std::type_index Result() const { return result_; }

  std::any Invoke(std::vector<std::any> args) const {
    if (args.size() != parameters_.size())
      throw std::invalid_argument(name_ + ": expects " + std::to_string(parameters_.size()) + " arguments");
    return invoke_(args);
  }
  // Typed call: Call<std::vector<std::string>>(urls).
  template <class... A>
  std::any Call(std::type_identity_t<A>... args) const {
    std::vector<std::any> v;
    (v.emplace_back(std::in_place_type<std::decay_t<A>>, std::move(args)), ...);
    return Invoke(std::move(v));
  }

 private:
  template <class R, class... A, size_t... I>
  static std::any Apply(const std::function<R(A...)>& fn, std::vector<std::any>& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      fn(std::any_cast<std::decay_t<A>&>(args[I])...);
      return {};
    } else {
      return std::any(fn(std::any_cast<std::decay_t<A>&>(args[I])...));
    }
  }

  std::string name_;
  std::vector<std::type_index> parameters_;
  std::type_index result_;
  Invoker invoke_;
};

// A static read-only property: its getter gives the value as std::any.
class HotProperty {
 public:
  HotProperty(std::string name, std::type_index type, std::function<std::any()> getter)
      : name_(std::move(name)), type_(type), getter_(std::move(getter)) {}
  template <class F>
  static HotProperty From(std::string name, F getter) {
    using T = std::decay_t<std::invoke_result_t<F&>>;
    return HotProperty(std::move(name), std::type_index(typeid(T)),
                       [g = std::move(getter)]() mutable -> std::any { return std::any(g()); });
  }

  const std::string& Name() const { return name_; }
  std::type_index Type() const { return type_; }
  std::any Get() const { return getter_(); }
  // The value when the property holds a T; nullopt otherwise.
  template <class T>
  std::optional<T> GetAs() const {
    std::any v = Get();
    if (T* p = std::any_cast<T>(&v)) return std::move(*p);
    return std::nullopt;
  }

 private:
  std::string name_;
  std::type_index type_;
  std::function<std::any()> getter_;
};

class HotRegistrar {
 public:
  using Factory = std::function<std::unique_ptr<::Platform::Component>()>;
  virtual ~HotRegistrar() = default;

  // The module's name, by which it is looked up. Set by SORVA_HOT_MODULE.
  virtual void SetModuleName(std::string name) = 0;
  // A type by its full name; with a factory it is a component type that
  // templates and scenes build by that name. False (and the load fails) for
  // an empty or repeated name.
  virtual bool AddType(std::string fullName, Factory factory) = 0;
  // Static members by "Type.Member" (split at the last dot; the type is
  // added when it was not). False for a malformed name or a repeat with the
  // same parameter types.
  virtual bool AddMethod(std::string_view typeDotMember, HotMethod method) = 0;
  virtual bool AddProperty(std::string_view typeDotMember, HotProperty property) = 0;

  template <class T>
  bool Component(std::string fullName) {
    return AddType(std::move(fullName), [] { return std::unique_ptr<::Platform::Component>(new T()); });
  }
  bool Type(std::string fullName) { return AddType(std::move(fullName), nullptr); }
  // Function pointers and lambdas that are not generic.
  template <class F>
  bool Method(std::string_view typeDotMember, F fn) {
    return AddMethod(typeDotMember, HotMethod::From(std::string(MemberOf(typeDotMember)), std::function{std::move(fn)}));
  }
  template <class F>
  bool Property(std::string_view typeDotMember, F getter) {
    return AddProperty(typeDotMember, HotProperty::From(std::string(MemberOf(typeDotMember)), std::move(getter)));
  }

  static std::string_view MemberOf(std::string_view typeDotMember) {
    const size_t dot = typeDotMember.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : typeDotMember.substr(dot + 1);
  }
};

// The registration function every code module exports under this name.
using HotRegisterFunction = bool (*)(HotRegistrar&);
inline constexpr const char* kHotRegisterSymbol = "SorvaHotModuleRegister";

}  // namespace Platform

#define SORVA_HOT_MODULE(moduleName, registrar)                                                     \
  static bool SorvaHotModuleBody(::Platform::HotRegistrar& registrar);                              \
  extern "C" __attribute__((visibility("default"))) bool SorvaHotModuleRegister(                    \
      ::Platform::HotRegistrar& r) {                                                                \
    r.SetModuleName(moduleName);                                                                    \
    return SorvaHotModuleBody(r);                                                                   \
  }                                                                                                 \
  static bool SorvaHotModuleBody(::Platform::HotRegistrar& registrar)
