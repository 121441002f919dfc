#pragma once
// Reading widget fields from template JSON: a missing key keeps the
// default; a value of the wrong type throws, and the template loader turns
// that into a load error.
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Template.h"
#include "platform/ui/UIButton.h"

namespace Platform::UIFields {

template <class T>
void Read(const nlohmann::json& fields, const char* key, T& out) {
  if (auto it = fields.find(key); it != fields.end()) out = it->get<T>();
}
template <class E>
void ReadEnum(const nlohmann::json& fields, const char* key, E& out) {
  if (auto it = fields.find(key); it != fields.end()) out = static_cast<E>(it->get<int>());
}
template <class T>
void ReadRef(const nlohmann::json& fields, const char* key, Handle<T>& out, const TemplateContext& ctx) {
  if (auto it = fields.find(key); it != fields.end()) out = ctx.ResolveHandle<T>(*it);
}
// [{"target": {"$ref": id}, "method": name}, ...]
void ReadDelegates(const nlohmann::json& fields, const char* key, std::vector<UIEventDelegate>& out,
                   const TemplateContext& ctx);
// "rrggbb", "rrggbbaa" or [r, g, b, a] with components 0..1.
void ReadColor(const nlohmann::json& fields, const char* key, glm::vec4& out);

}  // namespace Platform::UIFields
