#pragma once
// A pass that draws one material over the whole target on the shared
// full-screen triangle. Derived passes say which material.
#include <memory>
#include <string>

#include "platform/render/Mesh.h"
#include "platform/render/RenderPass.h"

class ScreenMesh_RenderPass : public Platform::ScriptableRenderPass {
 public:
  // Built on first use and kept for the process: (-1,-1), (-1,3), (3,-1)
  // covers the clip-space square.
  static const std::shared_ptr<Platform::Mesh>& fullscreenTriangle();

  void Execute(Platform::ScriptableRenderContext& context, Platform::RenderingData& data) override;

 protected:
  ScreenMesh_RenderPass(std::string tag) : m_ProfilerTag(tag), m_ProfilingSampler(std::move(tag)) {}
  virtual void LoadMaterial() = 0;

  std::string m_ProfilerTag;
  std::string m_ProfilingSampler;
  std::shared_ptr<Platform::Material> material;
};
