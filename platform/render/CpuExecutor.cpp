/*
 * Executes render commands on the CPU, with a C++ function (a kernel) standing in for each shader,
 * looked up by shader name. BeginCamera must come first: it selects the camera image, the current
 * target and the matrices that later commands use. Execute then dispatches one command at a time;
 * blits and mesh draws resolve their targets to images and run the material's kernel. Kernels read
 * parameters, global textures and depth back through KernelInput. Images persist between commands
 * and cameras, keyed by camera or by temporary name.
 */
#include "platform/render/CpuExecutor.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/render/CpuKernels.h"

namespace Platform {

namespace {
// The map is built on first use, so kernels can be registered before any executor exists. It is
// shared by all executors.
std::map<std::string, CpuExecutor::Kernel>& Kernels() {
  static std::map<std::string, CpuExecutor::Kernel> k;
  return k;
}
const Image& NoImage() {
  static const Image none;
  return none;
}
}  // namespace

// The material's own value wins, then the global one, then the fallback. Vector below does not
// look at the globals.
float KernelInput::Float(int id, float fallback) const {
  if (auto v = material.GetFloat(id)) return *v;
  return ShaderGlobals::GetFloat(id).value_or(fallback);
}
glm::vec4 KernelInput::Vector(int id, glm::vec4 fallback) const { return material.GetVector(id).value_or(fallback); }

const Image& KernelInput::Texture(int id) const {
  // The table holds identifiers, not images, so a texture is resolved when it is read: a temporary
  // released since it was set gives the empty image.
  auto it = executor.globalTextures_.find(id);
  if (it == executor.globalTextures_.end() || !executor.ctx_) return NoImage();
  auto* img = executor.Resolve(it->second, *executor.ctx_);
  return img ? *img : NoImage();
}

float KernelInput::DepthAt(float u, float v) const {
  if (!depth || depth->empty() || depthWidth < 1 || depthHeight < 1) return 1000.0f;
  // Takes the nearest lower pixel without blending. With a width of 4, u = 0.5 reads column 2, and
  // u = 1 gives 4, which is clamped to 3.
  int x = std::clamp(static_cast<int>(u * static_cast<float>(depthWidth)), 0, depthWidth - 1);
  int y = std::clamp(static_cast<int>(v * static_cast<float>(depthHeight)), 0, depthHeight - 1);
  return (*depth)[static_cast<std::size_t>(y) * static_cast<std::size_t>(depthWidth) + static_cast<std::size_t>(x)];
}

CpuExecutor::CpuExecutor() {
  static std::once_flag once;
  // Kernels are process-wide, so only the first executor registers the built-in ones; later ones
  // leave replaced kernels alone.
  std::call_once(once, [] { CpuKernels::RegisterAll(); });
}

void CpuExecutor::RegisterKernel(const std::string& shaderName, Kernel kernel) { Kernels()[shaderName] = std::move(kernel); }

const Image* CpuExecutor::CameraImage(ObjectId camera) const {
  auto it = cameras_.find(camera);
  return it == cameras_.end() ? nullptr : &it->second.color;
}

const Image* CpuExecutor::TemporaryImage(int nameId) const {
  auto it = temps_.find(nameId);
  return it == temps_.end() ? nullptr : &it->second;
}

void CpuExecutor::BeginCamera(const RenderingData& data) {
  // An overlay camera uses its base camera's id, so both draw into one image.
  base_ = (data.cameraData.baseCamera ? data.cameraData.baseCamera : data.cameraData.camera).id();
  auto& target = cameras_[base_];
  const auto& d = data.cameraData.cameraTargetDescriptor;
  // The image is replaced only when the size changes; otherwise its pixels stay, which lets an
  // overlay draw on top of what the base camera left.
  if (target.color.width() != d.width || target.color.height() != d.height) target.color = Image(d.width, d.height);
  current_ = RenderTargetIdentifier::CameraTarget(base_);
  view_ = data.cameraData.view;
  proj_ = data.cameraData.projection;
}

// The context is only borrowed. After this, Texture returns the empty image until the next Execute
// sets the context again.
void CpuExecutor::EndCamera(const RenderingData&) { ctx_ = nullptr; }

Image* CpuExecutor::Resolve(const RenderTargetIdentifier& t, ScriptableRenderContext& ctx) {
  switch (t.kind()) {
    case RenderTargetIdentifier::Kind::CameraTarget: {
      auto it = cameras_.find(t.camera());
      return it == cameras_.end() ? nullptr : &it->second.color;
    }
    case RenderTargetIdentifier::Kind::Temporary:
      // The context decides whether a temporary is live, since temps_ keeps the image after a
      // release.
      if (!ctx.Temporary(t.nameId())) return nullptr;  // released: its pixels are gone
      if (auto it = temps_.find(t.nameId()); it != temps_.end()) return &it->second;
      return nullptr;
    case RenderTargetIdentifier::Kind::None:
      break;
  }
  return nullptr;
}

void CpuExecutor::RunKernel(const Material& mat, int pass, const Image& src, Image& dst, ScriptableRenderContext& ctx) {
  auto it = Kernels().find(mat.shader().name);
  if (it == Kernels().end()) {
    ctx.Error("no kernel for shader \"" + mat.shader().name + "\" of material \"" + mat.name() + "\"");
    return;
  }
  auto cam = cameras_.find(base_);
  const std::vector<float>* depth = cam != cameras_.end() && !cam->second.depth.empty() ? &cam->second.depth : nullptr;
  // The depth values are indexed with the color image's size, so both must have the same
  // dimensions.
  int dw = cam != cameras_.end() ? cam->second.color.width() : 0, dh = cam != cameras_.end() ? cam->second.color.height() : 0;
  it->second(KernelInput{pass, src, dst, mat, *this, depth, dw, dh});
}

void CpuExecutor::Blit(const Cmd::Blit& b, ScriptableRenderContext& ctx) {
  Image* src = Resolve(b.source, ctx);
  Image* dst = Resolve(b.dest, ctx);
  if (!src || !dst) {
    ctx.Error("blit " + b.source.Describe() + " -> " + b.dest.Describe() + " has no image to " + (src ? "write" : "read"));
    return;
  }
  const Image* from = src;
  if (src == dst) {  // reading and writing one image: read a copy
    // Without the copy, a kernel that samples neighboring pixels would read ones it has already
    // overwritten.
    scratch_ = *src;
    from = &scratch_;
  }
  if (!b.material) {
    if (from->width() == dst->width() && from->height() == dst->height()) {
      dst->pixels() = from->pixels();
    } else {
      // Maps destination pixel centers to source coordinates: going from 4 to 2 pixels wide, sx is
      // 2, and columns 0 and 1 sample at 1.0 and 3.0.
      float sx = static_cast<float>(from->width()) / static_cast<float>(dst->width());
      float sy = static_cast<float>(from->height()) / static_cast<float>(dst->height());
      ForRows(dst->height(), [&](int y) {
        for (int x = 0; x < dst->width(); ++x)
          dst->at(x, y) = from->SampleTexel((static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy);
      });
    }
    return;
  }
  if (b.pass >= 0) {
    RunKernel(*b.material, b.pass, *from, *dst, ctx);
    return;
  }
  // A negative pass runs them all. Each reads the same source, not the result of the pass before,
  // so a later pass sees earlier output only if its kernel reads dst.
  for (int p = 0; p < b.material->passCount(); ++p) RunKernel(*b.material, p, *from, *dst, ctx);
}

void CpuExecutor::Draw(const Cmd::DrawMesh& d, ScriptableRenderContext& ctx) {
  Image* target = Resolve(current_, ctx);
  if (!target || !d.mesh || !d.material) return;
  // Coverage of the mesh's triangles in clip space.
  glm::mat4 mvp = proj_ * view_ * d.matrix;
  const auto& v = d.mesh->vertices();
  const auto& idx = d.mesh->triangles(d.submesh);
  int w = target->width(), h = target->height();
  std::vector<char> covered(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  // Three indices make a triangle; one or two left over at the end are ignored.
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    glm::vec2 p[3];
    for (int k = 0; k < 3; ++k) {
      glm::vec4 c = mvp * glm::vec4(v[idx[t + static_cast<std::size_t>(k)]], 1.0f);
      p[k] = glm::vec2(c) / (c.w != 0.0f ? c.w : 1.0f);
    }
    auto edge = [](glm::vec2 a, glm::vec2 b, glm::vec2 q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
    float area = edge(p[0], p[1], p[2]);
    // A triangle with no area covers nothing and would divide by zero below.
    if (area == 0.0f) continue;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Pixel centers map to the range -1 to 1: with a width of 4, column 0 is at -0.75 and
        // column 3 at 0.75.
        glm::vec2 q{(static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2.0f - 1.0f,
                    (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2.0f - 1.0f};
        // Dividing by the signed area makes all three values positive inside the triangle for
        // either winding, so back faces are drawn too.
        float e0 = edge(p[1], p[2], q) / area, e1 = edge(p[2], p[0], q) / area, e2 = edge(p[0], p[1], q) / area;
        if (e0 >= 0 && e1 >= 0 && e2 >= 0) covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = 1;
      }
  }
  // The kernel shades a full-size image with the target's earlier pixels as its source, and only
  // covered pixels are copied back. Overlapping triangles of one mesh are therefore shaded once,
  // not blended twice.
  scratch_ = *target;
  Image shaded(w, h);
  RunKernel(*d.material, d.pass, scratch_, shaded, ctx);
  for (std::size_t i = 0; i < covered.size(); ++i)
    if (covered[i]) target->pixels()[i] = shaded.pixels()[i];
}

void CpuExecutor::Execute(const Command& c, ScriptableRenderContext& ctx) {
  ctx_ = &ctx;
  if (auto* g = std::get_if<Cmd::GetTemporaryRT>(&c)) {
    // A size below 1 creates no image, so a later blit to that name reports an error unless an
    // older image is still stored under it.
    if (g->desc.width >= 1 && g->desc.height >= 1) {
      auto& img = temps_[g->nameId];
      if (img.width() != g->desc.width || img.height() != g->desc.height) img = Image(g->desc.width, g->desc.height);
    }
  } else if (auto* b = std::get_if<Cmd::Blit>(&c)) {
    Blit(*b, ctx);
  } else if (auto* s = std::get_if<Cmd::SetRenderTarget>(&c)) {
    // Only DrawMesh uses the current target; a blit names its own and leaves this one unchanged.
    current_ = s->target;
  } else if (auto* t = std::get_if<Cmd::SetGlobalTexture>(&c)) {
    globalTextures_[t->nameId] = t->target;
  } else if (auto* m = std::get_if<Cmd::SetViewProjectionMatrices>(&c)) {
    view_ = m->view;
    proj_ = m->proj;
  } else if (auto* d = std::get_if<Cmd::DrawMesh>(&c)) {
    Draw(*d, ctx);
  }
  // Releases keep the image for reuse (the context refuses reads of it);
  // scene draws and profiling markers draw nothing here.
}

}  // namespace Platform
