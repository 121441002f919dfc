/*
 * Computes a camera's view, projection and pixel viewport on demand and fills its settings from
 * template JSON. Enabling and disabling maintain a process-wide list of handles, which allCameras
 * filters into a snapshot. An explicitly set matrix wins over the computed one until it is reset.
 * A copied camera's stack still names the original cameras until RemapReferences rewrites its
 * handles.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Template.h"
#include "platform/render/GL.h"
#include "platform/render/Transform.h"

namespace Platform {

Camera::Camera() : stack_(std::make_shared<CameraStack>()) {}

// The members are listed by hand because the stack must be cloned, not shared; a new field has to
// be added here too, or copies get its default.
Camera::Camera(const Camera& other)
    : MonoBehaviour(other),
      fieldOfView(other.fieldOfView),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane),
      orthographic(other.orthographic),
      orthographicSize(other.orthographicSize),
      rect_(other.rect_),
      view_(other.view_),
      proj_(other.proj_),
      depth_(other.depth_),
      renderType_(other.renderType_),
      cullingMask_(other.cullingMask_),
      stack_(std::make_shared<CameraStack>(*other.stack_)) {}

Camera::~Camera() = default;

namespace {
std::vector<Handle<Camera>>& Enabled() {
  static std::vector<Handle<Camera>> cams;
  return cams;
}
}  // namespace

void Camera::OnEnable() { Enabled().push_back(Handle<Camera>(this)); }
void Camera::OnDisable() {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), Handle<Camera>(this)), v.end());
}

std::vector<Handle<Camera>> Camera::allCameras() {
  std::vector<Handle<Camera>> out;
  // The handle is tested first because a destroyed camera yields null.
  for (auto& h : Enabled())
    if (auto* c = h.Get(); c && c->isActiveAndEnabled()) out.push_back(h);
  return out;
}

Handle<Camera> Camera::current() { return {}; }

glm::vec4 Camera::pixelRect() const {
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // A rect of (0.5, 0, 0.5, 1) on a 1920x1080 screen gives (960, 0, 960, 1080).
  return {rect_.x * sw, rect_.y * sh, rect_.z * sw, rect_.w * sh};
}

glm::mat4 Camera::worldToCameraMatrix() const {
  if (view_) return *view_;
  glm::mat4 world(1.0f);
  if (auto* t = Transform::Of(gameObject())) {
    world = t->localToWorldMatrix();
    // Scale does not reach the view: keep only the rotation and position.
    for (int i = 0; i < 3; ++i) world[i] = glm::vec4(glm::normalize(glm::vec3(world[i])), 0.0f);
  }
  // The camera looks down its -z, the engine's forward is +z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix() const {
  if (proj_) return *proj_;
  auto r = pixelRect();
  // A viewport without height falls back to a square aspect instead of dividing by zero. At
  // 1920x1080 the aspect is about 1.78, so an orthographicSize of 5 spans 5 units up and about 8.9
  // to each side.
  float aspect = r.w > 0 ? r.z / r.w : 1.0f;
  if (orthographic)
    return glm::ortho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize, orthographicSize,
                      nearClipPlane, farClipPlane);
  return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

void Camera::RemapReferences(const Remapper& remap) { stack_->RemapReferences(remap); }

void Camera::Deserialize(const nlohmann::json& fields, TemplateContext& ctx) {
  // Absent fields keep their current values. A failure returns at once, with the fields read
  // before it already applied.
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
    // Reading 64 bits first lets a mask written as unsigned fit: 4294967295 becomes -1, all
    // layers.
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
