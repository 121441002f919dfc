#pragma once
// Materials: a shader (its name, its number of passes and the properties it
// declares) plus the values set on this material. Materials are assets,
// shared by whoever holds them. Global shader values live beside them in
// ShaderGlobals; a material value of the same name wins over a global one.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Object.h"
#include "platform/render/ShaderProperty.h"

namespace Platform {

enum class ShaderPropertyType { Float, Vector, Matrix, Texture };

struct ShaderInfo {
  std::string name;
  int passCount = 1;
  std::map<std::string, ShaderPropertyType> properties;
};

class Material : public Object {
 public:
  Material(std::string name, std::shared_ptr<const ShaderInfo> shader);

  const ShaderInfo& shader() const { return *shader_; }
  int passCount() const { return shader_->passCount; }
  // Whether the shader declares a property of that name and type.
  bool HasProperty(const std::string& name, ShaderPropertyType type) const;

  void SetFloat(int id, float v) { floats_[id] = v; }
  void SetFloat(std::string_view name, float v) { SetFloat(ShaderProperty::ToID(name), v); }
  void SetVector(int id, const glm::vec4& v) { vectors_[id] = v; }
  void SetVector(std::string_view name, const glm::vec4& v) { SetVector(ShaderProperty::ToID(name), v); }
  void SetMatrix(int id, const glm::mat4& m) { matrices_[id] = m; }
  void SetMatrix(std::string_view name, const glm::mat4& m) { SetMatrix(ShaderProperty::ToID(name), m); }

  std::optional<float> GetFloat(int id) const;
  std::optional<glm::vec4> GetVector(int id) const;
  std::optional<glm::mat4> GetMatrix(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(ShaderProperty::ToID(name)).value_or(0.0f); }
  glm::vec4 GetVector(std::string_view name) const { return GetVector(ShaderProperty::ToID(name)).value_or(glm::vec4(0)); }
  glm::mat4 GetMatrix(std::string_view name) const { return GetMatrix(ShaderProperty::ToID(name)).value_or(glm::mat4(1)); }

 private:
  std::shared_ptr<const ShaderInfo> shader_;
  std::unordered_map<int, float> floats_;
  std::unordered_map<int, glm::vec4> vectors_;
  std::unordered_map<int, glm::mat4> matrices_;
};

// Values set for every shader at once (outside any command buffer).
class ShaderGlobals {
 public:
  static void SetFloat(int id, float v);
  static void SetFloat(std::string_view name, float v) { SetFloat(ShaderProperty::ToID(name), v); }
  static std::optional<float> GetFloat(int id);
  static float GetFloat(std::string_view name) { return GetFloat(ShaderProperty::ToID(name)).value_or(0.0f); }
  static void Clear();
};

}  // namespace Platform
