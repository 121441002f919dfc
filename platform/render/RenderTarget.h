#pragma once
// What command buffers draw into and read from: a camera's colour target, a
// temporary named by a shader property id, or nothing. Temporaries are taken
// with a descriptor and released by id; the render context checks that
// nobody reads one that is not held and that none outlives its camera.
#include <string>
#include <string_view>

#include "platform/engine/Object.h"
#include "platform/render/ShaderProperty.h"

namespace Platform {

struct RenderTextureDescriptor {
  int width = 0;
  int height = 0;
  int depthBufferBits = 0;
  int msaaSamples = 1;
  bool operator==(const RenderTextureDescriptor&) const = default;
};

class RenderTargetIdentifier {
 public:
  enum class Kind { None, CameraTarget, Temporary };

  RenderTargetIdentifier() = default;
  // The colour target of the base camera with this id (overlays draw into
  // their base camera's target).
  static RenderTargetIdentifier CameraTarget(ObjectId baseCamera) { return {Kind::CameraTarget, baseCamera}; }
  static RenderTargetIdentifier Temporary(int nameId) { return {Kind::Temporary, static_cast<ObjectId>(nameId)}; }

  Kind kind() const { return kind_; }
  int nameId() const { return kind_ == Kind::Temporary ? static_cast<int>(value_) : 0; }
  ObjectId camera() const { return kind_ == Kind::CameraTarget ? value_ : 0; }
  bool operator==(const RenderTargetIdentifier&) const = default;
  // "camera", the temporary's name, or "none" (for recorded sequences).
  std::string Describe() const;

 private:
  RenderTargetIdentifier(Kind k, ObjectId v) : kind_(k), value_(v) {}
  Kind kind_ = Kind::None;
  ObjectId value_ = 0;
};

// A temporary's name and id, set once with Init.
class RenderTargetHandle {
 public:
  void Init(std::string_view name) { id_ = ShaderProperty::ToID(name); }
  int id() const { return id_; }
  RenderTargetIdentifier Identifier() const { return RenderTargetIdentifier::Temporary(id_); }

 private:
  int id_ = 0;
};

}  // namespace Platform
