#pragma once
// Where the dialogs' templates come from and how a copy is made safely.
// Downloadable templates are object templates ("<name>.prefab") handed out
// by the bundle manager hook; built-in ones are resources of the package.
// A copy that lacks the component it is made for, or a field the caller
// needs, is destroyed at once and the caller gets nothing: a broken
// template shows no dialog, it never takes the game down.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Object.h"

namespace SorvaHot {

class DialogAssets {
 public:
  // The engine's template-file extension.
  static constexpr std::string_view TemplateExtension = ".prefab";

  // The template "<name>.prefab" through the two-argument bundle manager
  // request, or through the three-argument one with doSmobe; nullptr when
  // the hook is empty or the asset is not an object template.
  static std::shared_ptr<Platform::GameObject> LoadTemplate(const std::string& name);
  static std::shared_ptr<Platform::GameObject> LoadTemplate(const std::string& name, bool doSmobe);

  // A root copy of the template carrying component T, or nullptr (the copy
  // destroyed, a console warning naming the template) when it has none.
  template <class T>
  static T* InstantiateWith(const std::shared_ptr<Platform::GameObject>& tmpl, std::string_view what) {
    if (!tmpl) return nullptr;
    Platform::GameObject* copy = Platform::GameObject::Instantiate(tmpl.get());
    return Checked<T>(copy, what);
  }
  // The built-in resource <name> instantiated as a root, with component T.
  template <class T>
  static T* InstantiateResourceWith(const std::string& name) {
    return Checked<T>(InstantiateResource(name), name);
  }

  // Destroys the copy now-ish (end of frame) and says why on the console.
  static void Reject(Platform::GameObject* copy, std::string_view what, std::string_view reason);

 private:
  static Platform::GameObject* InstantiateResource(const std::string& name);
  template <class T>
  static T* Checked(Platform::GameObject* copy, std::string_view what) {
    if (!copy) return nullptr;
    if (T* c = copy->GetComponent<T>()) return c;
    Reject(copy, what, "it has no component of the expected type");
    return nullptr;
  }
};

}  // namespace SorvaHot
