#pragma once
// Draws a mesh with a shared material on the object's layer.
#include <memory>

#include "platform/engine/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace Platform {

class MeshRenderer : public Component {
 public:
  SORVA_COMPONENT(MeshRenderer)
  MeshRenderer() = default;
  ~MeshRenderer() override;

  std::shared_ptr<Material> sharedMaterial;
  std::shared_ptr<Mesh> mesh;
};

}  // namespace Platform
