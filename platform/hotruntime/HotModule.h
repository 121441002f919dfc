#pragma once
// What the runtime keeps of a registered code module: its types, each with
// its static methods and properties. Descriptors live as long as the process
// (modules are never unloaded), so pointers to them stay valid.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/hotruntime/HotRegistrar.h"

namespace Platform {

class HotType {
 public:
  HotType(std::string fullName, std::string moduleName) : fullName_(std::move(fullName)), module_(std::move(moduleName)) {}

  const std::string& FullName() const { return fullName_; }
  const std::string& ModuleName() const { return module_; }
  // A component type: templates and scenes build it by its full name.
  bool IsComponent() const { return static_cast<bool>(factory_); }
  // A new detached component; nullptr for a type that is not a component.
  std::unique_ptr<Component> CreateComponent() const { return factory_ ? factory_() : nullptr; }

  // The static method with exactly these parameter types, or nullptr.
  const HotMethod* FindMethod(std::string_view name, const std::vector<std::type_index>& parameters) const;
  template <class... A>
  const HotMethod* FindMethod(std::string_view name) const {
    return FindMethod(name, {std::type_index(typeid(std::decay_t<A>))...});
  }
  const HotProperty* FindProperty(std::string_view name) const;
  const std::vector<HotMethod>& Methods() const { return methods_; }
  const std::vector<HotProperty>& Properties() const { return properties_; }

 private:
  friend class HotStaging;
  std::string fullName_, module_;
  HotRegistrar::Factory factory_;
  std::vector<HotMethod> methods_;
  std::vector<HotProperty> properties_;
};

class HotModule {
 public:
  explicit HotModule(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // The type of that full name, or nullptr.
  const HotType* FindType(std::string_view fullName) const;
  std::vector<const HotType*> Types() const;
  // True when the module came from bytes through the dynamic loader, false
  // for a module registered in-process.
  bool FromBytes() const { return fromBytes_; }

 private:
  friend class HotStaging;
  friend class HotRuntime;
  std::string name_;
  std::map<std::string, std::unique_ptr<HotType>, std::less<>> types_;
  bool fromBytes_ = false;
};

}  // namespace Platform
