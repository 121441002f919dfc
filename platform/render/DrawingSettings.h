#pragma once
// What a render-objects draw selects and how it draws: the queue, the layer
// mask, the shader pass names, an override material, depth and stencil state
// and an optional camera override.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/render/Material.h"

namespace Platform {

enum class RenderQueueType { Opaque, Transparent };
enum class CompareFunction { Disabled, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp { Keep, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, IncrementWrap, DecrementWrap };

struct CustomCameraSettings {
  bool overrideCamera = false;
  bool restoreCamera = true;
  glm::vec4 offset{0.0f};
  float cameraFieldOfView = 60.0f;
  bool operator==(const CustomCameraSettings&) const = default;
};

struct DepthState {
  bool writeEnabled = true;
  CompareFunction compareFunction = CompareFunction::LessEqual;
  bool operator==(const DepthState&) const = default;
};

struct StencilState {
  bool enabled = false;
  int reference = 0;
  CompareFunction compareFunction = CompareFunction::Always;
  StencilOp passOperation = StencilOp::Keep;
  StencilOp failOperation = StencilOp::Keep;
  StencilOp zFailOperation = StencilOp::Keep;
  bool operator==(const StencilState&) const = default;
};

struct DrawingSettings {
  std::string tag;
  RenderQueueType queue = RenderQueueType::Opaque;
  std::int32_t layerMask = -1;
  std::vector<std::string> passNames;  // empty: the default passes
  std::shared_ptr<Material> overrideMaterial;
  int overrideMaterialPassIndex = 0;
  bool overrideDepth = false;
  DepthState depth;
  StencilState stencil;
  CustomCameraSettings camera;

  // "tag opaque mask 0x00000020 passes [A,B] override m pass 0 depth write less stencil 2 ..."
  std::string Describe() const;
};

}  // namespace Platform
