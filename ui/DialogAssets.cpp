/*
 * Turns a bare template name into an object template or a live copy: downloadable ones through the
 * bundle manager hook, built-in ones through the template loader. The header's templated helpers
 * build on these functions and send a copy without the wanted component to Reject.
 */
#include "ui/DialogAssets.h"

#include <typeinfo>

#include "bridge/GlobalBridge.h"
#include "platform/engine/Console.h"
#include "platform/engine/Template.h"

namespace SorvaHot {
namespace {

std::string AssetName(const std::string& name) { return name + std::string(DialogAssets::TemplateExtension); }

// Shares ownership with the asset; a null asset or one of another type gives nullptr.
std::shared_ptr<Platform::GameObject> AsTemplate(std::shared_ptr<Platform::Object> asset) {
  return std::dynamic_pointer_cast<Platform::GameObject>(std::move(asset));
}

}  // namespace

std::shared_ptr<Platform::GameObject> DialogAssets::LoadTemplate(const std::string& name) {
  return AsTemplate(GlobalBridge::BundleManager_GetAsset(AssetName(name), typeid(Platform::GameObject)));
}

std::shared_ptr<Platform::GameObject> DialogAssets::LoadTemplate(const std::string& name, bool doSmobe) {
  return AsTemplate(GlobalBridge::BundleManager_GetAsset(AssetName(name), typeid(Platform::GameObject), doSmobe));
}

// A null copy is allowed: then only the warning is written.
void DialogAssets::Reject(Platform::GameObject* copy, std::string_view what, std::string_view reason) {
  Platform::Console::Warning("template " + std::string(what) + " shows nothing: " + std::string(reason));
  if (copy) Platform::Object::Destroy(copy);
}

Platform::GameObject* DialogAssets::InstantiateResource(const std::string& name) {
  return Platform::TemplateLoader::InstantiateResource(name).Get();
}

}  // namespace SorvaHot
