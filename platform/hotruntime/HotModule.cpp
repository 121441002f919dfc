#include "platform/hotruntime/HotModule.h"

namespace Platform {

const HotMethod* HotType::FindMethod(std::string_view name, const std::vector<std::type_index>& parameters) const {
  for (const HotMethod& m : methods_)
    if (m.Name() == name && m.Parameters() == parameters) return &m;
  return nullptr;
}

const HotProperty* HotType::FindProperty(std::string_view name) const {
  for (const HotProperty& p : properties_)
    if (p.Name() == name) return &p;
  return nullptr;
}

const HotType* HotModule::FindType(std::string_view fullName) const {
  auto it = types_.find(fullName);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const HotType*> HotModule::Types() const {
  std::vector<const HotType*> out;
  for (auto& [name, type] : types_) out.push_back(type.get());
  return out;
}

}  // namespace Platform
