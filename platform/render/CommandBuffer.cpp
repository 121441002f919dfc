/*
 * Records rendering work as a list of typed commands, describes single commands as text, and lends
 * buffers from a process-wide pool. The recording methods only store their arguments through Push;
 * nothing is drawn or checked here. A buffer is taken with Get, recorded, executed elsewhere
 * through commands(), and handed back with Release. Recorded shared pointers keep meshes,
 * materials and settings alive until the buffer is cleared.
 */
#include "platform/render/CommandBuffer.h"

#include <algorithm>

#include "platform/render/DrawingSettings.h"
#include "platform/render/MeshRenderer.h"

namespace Platform {

namespace {
std::string MatName(const std::shared_ptr<Material>& m) { return m ? m->name() : "none"; }
std::string Size(const RenderTextureDescriptor& d) {
  return std::to_string(d.width) + "x" + std::to_string(d.height) + " depth " + std::to_string(d.depthBufferBits);
}
// Merges several lambdas into one callable by inheriting their call operators. std::visit then
// picks the one for the held type, and a new Command alternative without a lambda here fails to
// compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

std::string Describe(const Command& c) {
  return std::visit(
      Overloaded{
          [](const Cmd::GetTemporaryRT& x) { return "GetTemporaryRT " + ShaderProperty::Name(x.nameId) + " " + Size(x.desc); },
          [](const Cmd::ReleaseTemporaryRT& x) { return "ReleaseTemporaryRT " + ShaderProperty::Name(x.nameId); },
          [](const Cmd::SetRenderTarget& x) { return "SetRenderTarget " + x.target.Describe(); },
          [](const Cmd::Blit& x) {
            std::string s = "Blit " + x.source.Describe() + " -> " + x.dest.Describe();
            // The pass is printed only with a material, as a plain copy has none: -1 gives " all
            // passes", 1 gives " pass 1".
            if (x.material) s += " " + x.material->name() + (x.pass < 0 ? " all passes" : " pass " + std::to_string(x.pass));
            return s;
          },
          [](const Cmd::SetGlobalTexture& x) { return "SetGlobalTexture " + ShaderProperty::Name(x.nameId) + " = " + x.target.Describe(); },
          [](const Cmd::SetViewProjectionMatrices& x) {
            // The comparison is exact, so matrices that differ from identity in any element are
            // printed as "camera".
            bool identity = x.view == glm::mat4(1.0f) && x.proj == glm::mat4(1.0f);
            return std::string("SetViewProjectionMatrices ") + (identity ? "identity" : "camera");
          },
          [](const Cmd::DrawMesh& x) {
            return "DrawMesh " + (x.mesh ? x.mesh->name() : std::string("none")) + " " + MatName(x.material) + " submesh " +
                   std::to_string(x.submesh) + " pass " + std::to_string(x.pass);
          },
          [](const Cmd::DrawRenderer& x) {
            // The handle is looked up when the text is made, so a renderer destroyed since
            // recording prints as "gone".
            auto* r = x.renderer.Get();
            std::string who = r && r->gameObject() ? r->gameObject()->name() : std::string("gone");
            return "DrawRenderer " + who + " " + MatName(x.material) + " submesh " + std::to_string(x.submesh) + " pass " +
                   std::to_string(x.pass);
          },
          [](const Cmd::DrawRenderers& x) { return "DrawRenderers " + (x.settings ? x.settings->Describe() : std::string("none")); },
          [](const Cmd::BeginSample& x) { return "BeginSample " + x.name; },
          [](const Cmd::EndSample& x) { return "EndSample " + x.name; },
      },
      c);
}

// GCC 12 warns falsely (maybe-uninitialized) about the inactive members of
// variants moved when the list grows; all growth goes through here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void CommandBuffer::Push(Command c) { commands_.push_back(std::move(c)); }
#pragma GCC diagnostic pop

void CommandBuffer::GetTemporaryRT(int nameId, const RenderTextureDescriptor& desc) { Push(Cmd::GetTemporaryRT{nameId, desc}); }
void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depthBuffer) {
  GetTemporaryRT(nameId, RenderTextureDescriptor{width, height, depthBuffer, 1});
}
void CommandBuffer::ReleaseTemporaryRT(int nameId) { Push(Cmd::ReleaseTemporaryRT{nameId}); }
void CommandBuffer::SetRenderTarget(RenderTargetIdentifier t) { Push(Cmd::SetRenderTarget{t}); }
void CommandBuffer::Blit(RenderTargetIdentifier src, RenderTargetIdentifier dst, std::shared_ptr<Material> mat, int pass) {
  Push(Cmd::Blit{src, dst, std::move(mat), pass});
}
void CommandBuffer::SetGlobalTexture(int nameId, RenderTargetIdentifier t) { Push(Cmd::SetGlobalTexture{nameId, t}); }
void CommandBuffer::SetViewProjectionMatrices(const glm::mat4& view, const glm::mat4& proj) {
  Push(Cmd::SetViewProjectionMatrices{view, proj});
}
void CommandBuffer::DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& matrix, std::shared_ptr<Material> mat, int submesh, int pass) {
  Push(Cmd::DrawMesh{std::move(mesh), matrix, std::move(mat), submesh, pass});
}
// Unlike a mesh or material, the renderer is held by handle: recording does not keep it alive, and
// whoever reads the command must allow for an empty handle.
void CommandBuffer::DrawRenderer(Handle<MeshRenderer> r, std::shared_ptr<Material> mat, int submesh, int pass) {
  Push(Cmd::DrawRenderer{r, std::move(mat), submesh, pass});
}
// Only the pointer is stored, so the settings object is shared with the caller and not copied.
void CommandBuffer::DrawRenderers(std::shared_ptr<const DrawingSettings> s) { Push(Cmd::DrawRenderers{std::move(s)}); }
void CommandBuffer::BeginSample(const std::string& name) { Push(Cmd::BeginSample{name}); }
void CommandBuffer::EndSample(const std::string& name) { Push(Cmd::EndSample{name}); }

namespace {
// The pool owns only the idle buffers in free; those on loan are merely counted.
struct Pool {
  std::vector<std::unique_ptr<CommandBuffer>> free;
  int outstanding = 0;
};
Pool& P() {
  static Pool p;
  return p;
}
}  // namespace

CommandBuffer* CommandBufferPool::Get(const std::string& name) {
  auto& p = P();
  std::unique_ptr<CommandBuffer> b;
  if (p.free.empty()) {
    b = std::make_unique<CommandBuffer>();
  } else {
    // The buffer returned last is reused first.
    b = std::move(p.free.back());
    p.free.pop_back();
  }
  b->Clear();
  b->SetName(name);
  ++p.outstanding;
  // Ownership passes to the caller as a raw pointer, and only Release brings it back.
  return b.release();
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
  // Null leaves the count untouched. After two Gets and one Release, outstanding is 1.
  if (!buffer) return;
  auto& p = P();
  --p.outstanding;
  // Clearing now, not just at the next Get, lets go of the meshes and materials while the buffer
  // is idle; the vector keeps its capacity.
  buffer->Clear();
  // The pool takes ownership again and will delete the buffer, so the pointer must be one that Get
  // handed out.
  p.free.emplace_back(buffer);
}

int CommandBufferPool::Outstanding() { return P().outstanding; }

}  // namespace Platform
