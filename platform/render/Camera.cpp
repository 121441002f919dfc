#include "platform/render/Camera.h"

#include "platform/engine/Template.h"

namespace Platform {

Camera::Camera() : stack_(std::make_shared<CameraStack>()) {}

Camera::Camera(const Camera& other)
    : MonoBehaviour(other),
      depth_(other.depth_),
      renderType_(other.renderType_),
      cullingMask_(other.cullingMask_),
      stack_(std::make_shared<CameraStack>(*other.stack_)) {}

Camera::~Camera() = default;

void Camera::RemapReferences(const Remapper& remap) { stack_->RemapReferences(remap); }

void Camera::Deserialize(const nlohmann::json& fields, TemplateContext& ctx) {
  if (!fields.is_object()) return;
  if (auto it = fields.find("depth"); it != fields.end()) {
    if (!it->is_number()) return ctx.Fail("Camera depth is not a number");
    depth_ = it->get<float>();
  }
  if (auto it = fields.find("renderType"); it != fields.end()) {
    if (*it == "Base") {
      renderType_ = CameraRenderType::Base;
    } else if (*it == "Overlay") {
      renderType_ = CameraRenderType::Overlay;
    } else {
      return ctx.Fail("Camera renderType is neither \"Base\" nor \"Overlay\"");
    }
  }
  if (auto it = fields.find("cullingMask"); it != fields.end()) {
    if (!it->is_number_integer()) return ctx.Fail("Camera cullingMask is not an integer");
    cullingMask_ = static_cast<std::int32_t>(it->get<std::int64_t>());
  }
  if (auto it = fields.find("cameraStack"); it != fields.end()) {
    if (!it->is_array()) return ctx.Fail("Camera cameraStack is not a list");
    for (const auto& ref : *it) {
      auto cam = ctx.ResolveHandle<Camera>(ref);
      if (!cam) return ctx.Fail("Camera cameraStack entry is not a camera of this template");
      stack_->Add(cam);
    }
  }
}

void Camera::RegisterComponent() { ComponentRegistry::Register<Camera>("Camera"); }

namespace {
// Templates name cameras without any code naming the type; this file is
// linked with every user of Camera (its vtable lives here).
const bool g_registered = (Camera::RegisterComponent(), true);
}  // namespace

}  // namespace Platform
