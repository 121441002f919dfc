#pragma once
// Object templates and scenes are JSON data:
//   {"name": "Panel", "active": true, "layer": "UI", "id": "panel",
//    "components": [{"type": "Label", "id": "title", "enabled": true,
//                    "fields": {"text": "hi", "target": {"$ref": "panel"}}}],
//    "children": [ ...same shape... ]}
// A component registry maps type names to factories; the loader builds a tree
// from it and rejects malformed input with an error, never a crash.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/engine/Object.h"

namespace Platform {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static void Register(const std::string& typeName, Factory factory);
  template <class T>
  static void Register(const std::string& typeName) {
    Register(typeName, [] { return std::make_unique<T>(); });
  }
  static bool Has(const std::string& typeName);
  static std::unique_ptr<Component> Create(const std::string& typeName);
};

// Passed to Component::Deserialize: resolves {"$ref": "<id>"} values to the
// objects of the same template.
class TemplateContext {
 public:
  Object* Resolve(const nlohmann::json& ref) const;
  template <class T>
  Handle<T> ResolveHandle(const nlohmann::json& ref) const {
    return Handle<T>(dynamic_cast<T*>(Resolve(ref)));
  }
  void Fail(std::string message);
  const std::string& error() const { return error_; }

 private:
  friend class TemplateLoader;
  std::unordered_map<std::string, Object*> ids_;
  std::string error_;
};

class TemplateLoader {
 public:
  // Builds the tree under parent (or as a root of the active scene) and runs
  // Awake/OnEnable. Empty handle and *error set when the text is malformed.
  static Handle<GameObject> Instantiate(const std::string& jsonText, GameObject* parent = nullptr,
                                        std::string* error = nullptr);
  static Handle<GameObject> Instantiate(const nlohmann::json& tmpl, GameObject* parent = nullptr,
                                        std::string* error = nullptr);
  // Builds a detached tree without lifecycle calls (scene loading attaches).
  static std::unique_ptr<GameObject> Build(const nlohmann::json& tmpl, std::string* error);
  // The template named <name> from the built-in resources, instantiated.
  static Handle<GameObject> InstantiateResource(const std::string& name, GameObject* parent = nullptr);
};

}  // namespace Platform
