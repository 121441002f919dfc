#pragma once
// Command buffers: lists of typed commands that a render pass records and
// the render context executes in order. Buffers come from a process-wide
// pool and go back to it; a returned buffer keeps its storage, so steady
// frames record without allocating.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/engine/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTarget.h"

namespace Platform {

class MeshRenderer;
struct DrawingSettings;

namespace Cmd {
struct GetTemporaryRT {
  int nameId = 0;
  RenderTextureDescriptor desc;
};
struct ReleaseTemporaryRT {
  int nameId = 0;
};
struct SetRenderTarget {
  RenderTargetIdentifier target;
};
// pass -1 runs every pass of the material in order; no material: a copy.
struct Blit {
  RenderTargetIdentifier source, dest;
  std::shared_ptr<Material> material;
  int pass = 0;
};
struct SetGlobalTexture {
  int nameId = 0;
  RenderTargetIdentifier target;
};
struct SetViewProjectionMatrices {
  glm::mat4 view{1.0f}, proj{1.0f};
};
struct DrawMesh {
  std::shared_ptr<Mesh> mesh;
  glm::mat4 matrix{1.0f};
  std::shared_ptr<Material> material;
  int submesh = 0, pass = 0;
};
struct DrawRenderer {
  Handle<MeshRenderer> renderer;
  std::shared_ptr<Material> material;
  int submesh = 0, pass = 0;
};
// The scene's renderers that pass a filter (render-objects passes and the
// renderer's own opaque and transparent steps).
struct DrawRenderers {
  std::shared_ptr<const DrawingSettings> settings;
};
struct BeginSample {
  std::string name;
};
struct EndSample {
  std::string name;
};
}  // namespace Cmd

using Command = std::variant<Cmd::GetTemporaryRT, Cmd::ReleaseTemporaryRT, Cmd::SetRenderTarget, Cmd::Blit,
                             Cmd::SetGlobalTexture, Cmd::SetViewProjectionMatrices, Cmd::DrawMesh, Cmd::DrawRenderer,
                             Cmd::DrawRenderers, Cmd::BeginSample, Cmd::EndSample>;

// One line per command, for recorded sequences in tests and logs, e.g.
// "Blit camera -> prefiltered mat_screenBloom.mat pass 1".
std::string Describe(const Command& c);

class CommandBuffer {
 public:
  explicit CommandBuffer(std::string name = {}) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }

  void GetTemporaryRT(int nameId, const RenderTextureDescriptor& desc);
  void GetTemporaryRT(int nameId, int width, int height, int depthBuffer = 0);
  void ReleaseTemporaryRT(int nameId);
  void SetRenderTarget(RenderTargetIdentifier t);
  void Blit(RenderTargetIdentifier src, RenderTargetIdentifier dst, std::shared_ptr<Material> mat = nullptr, int pass = -1);
  void SetGlobalTexture(int nameId, RenderTargetIdentifier t);
  void SetViewProjectionMatrices(const glm::mat4& view, const glm::mat4& proj);
  void DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& matrix, std::shared_ptr<Material> mat, int submesh, int pass);
  void DrawRenderer(Handle<MeshRenderer> r, std::shared_ptr<Material> mat, int submesh, int pass);
  void DrawRenderers(std::shared_ptr<const DrawingSettings> s);
  void BeginSample(const std::string& name);
  void EndSample(const std::string& name);

  void Clear() { commands_.clear(); }
  const std::vector<Command>& commands() const { return commands_; }

 private:
  void Push(Command c);
  std::string name_;
  std::vector<Command> commands_;
};

// Buffers on loan: Get hands out a cleared buffer named name, Release takes
// it back. A buffer must not be used after its release.
class CommandBufferPool {
 public:
  static CommandBuffer* Get(const std::string& name);
  static void Release(CommandBuffer* buffer);
  // Buffers handed out and not yet returned (a test sees a lost one).
  static int Outstanding();
};

// Opens a profiling scope on a buffer and closes it when it goes, also on an
// early return.
class ProfilingScope {
 public:
  ProfilingScope(CommandBuffer& cmd, const std::string& name) : cmd_(cmd), name_(name) { cmd_.BeginSample(name_); }
  ~ProfilingScope() { cmd_.EndSample(name_); }
  ProfilingScope(const ProfilingScope&) = delete;
  ProfilingScope& operator=(const ProfilingScope&) = delete;

 private:
  CommandBuffer& cmd_;
  const std::string& name_;
};

}  // namespace Platform
