/*
 * Looks up material values by property id and keeps the process-wide float values. Lookups go
 * through Find, which returns an empty optional for an id without a value, so callers can tell
 * that from a stored 0.
 */
#include "platform/render/Material.h"

namespace Platform {

Material::Material(std::string name, std::shared_ptr<const ShaderInfo> shader) : shader_(std::move(shader)) {
  SetName(std::move(name));
  // HasProperty uses shader_ without a null check, so a null shader is replaced by an empty
  // description.
  if (!shader_) shader_ = std::make_shared<ShaderInfo>();
}

bool Material::HasProperty(const std::string& name, ShaderPropertyType type) const {
  auto it = shader_->properties.find(name);
  return it != shader_->properties.end() && it->second == type;
}

namespace {
template <class M>
auto Find(const M& m, int id) -> std::optional<typename M::mapped_type> {
  auto it = m.find(id);
  if (it == m.end()) return std::nullopt;
  return it->second;
}
std::unordered_map<int, float>& GlobalFloats() {
  // Built on first use, so static initialisers elsewhere can already set values.
  static std::unordered_map<int, float> g;
  return g;
}
}  // namespace

std::optional<float> Material::GetFloat(int id) const { return Find(floats_, id); }
std::optional<glm::vec4> Material::GetVector(int id) const { return Find(vectors_, id); }
std::optional<glm::mat4> Material::GetMatrix(int id) const { return Find(matrices_, id); }

void ShaderGlobals::SetFloat(int id, float v) { GlobalFloats()[id] = v; }
std::optional<float> ShaderGlobals::GetFloat(int id) { return Find(GlobalFloats(), id); }
void ShaderGlobals::Clear() { GlobalFloats().clear(); }

}  // namespace Platform
