#pragma once
// Carries recorded commands out on the CPU over float RGBA images: blits
// (copies, or a material's kernel from a source into a target) and
// full-screen draws (meshes in clip space). Kernels are registered per
// shader name; the built-in ones cover the effect shaders of CpuKernels.h.
// Temporaries get images of their descriptor's size; camera targets get an
// image (and a linear depth per pixel) that tests can set and read. Scene
// draws (renderers, render-objects) draw nothing here.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Image.h"
#include "platform/render/RenderContext.h"

namespace Platform {

class CpuExecutor;

struct KernelInput {
  int pass;
  const Image& source;
  Image& dest;
  const Material& material;
  CpuExecutor& executor;
  // Linear eye depth of the camera per dest pixel (camera-sized), or null.
  const std::vector<float>* depth;
  int depthWidth, depthHeight;

  // A material value, else a global one, else fallback.
  float Float(int id, float fallback = 0.0f) const;
  glm::vec4 Vector(int id, glm::vec4 fallback = glm::vec4(0.0f)) const;
  // A global texture of the command buffers; an empty image when unset.
  const Image& Texture(int id) const;
  // The camera depth at normalised coordinates (1000 when none was given).
  float DepthAt(float u, float v) const;
};

class CpuExecutor : public CommandExecutor {
 public:
  using Kernel = std::function<void(const KernelInput&)>;

  CpuExecutor();
  static void RegisterKernel(const std::string& shaderName, Kernel kernel);

  // The colour image of a (base) camera's target; created black at the
  // target size when the camera first renders.
  void SetCameraImage(ObjectId camera, Image image) { cameras_[camera].color = std::move(image); }
  void SetCameraDepth(ObjectId camera, std::vector<float> depth) { cameras_[camera].depth = std::move(depth); }
  const Image* CameraImage(ObjectId camera) const;
  // A held temporary's image (for tests of the executor itself).
  const Image* TemporaryImage(int nameId) const;

  void BeginCamera(const RenderingData& data) override;
  void Execute(const Command& c, ScriptableRenderContext& ctx) override;
  void EndCamera(const RenderingData& data) override;

 private:
  friend struct KernelInput;
  struct CameraTarget {
    Image color;
    std::vector<float> depth;
  };
  Image* Resolve(const RenderTargetIdentifier& t, ScriptableRenderContext& ctx);
  void Blit(const Cmd::Blit& b, ScriptableRenderContext& ctx);
  void Draw(const Cmd::DrawMesh& d, ScriptableRenderContext& ctx);
  void RunKernel(const Material& mat, int pass, const Image& src, Image& dst, ScriptableRenderContext& ctx);

  std::unordered_map<ObjectId, CameraTarget> cameras_;
  std::unordered_map<int, Image> temps_;
  std::unordered_map<int, RenderTargetIdentifier> globalTextures_;
  ScriptableRenderContext* ctx_ = nullptr;
  ObjectId base_ = 0;
  RenderTargetIdentifier current_;
  glm::mat4 view_{1.0f}, proj_{1.0f};
  Image scratch_;
};

}  // namespace Platform
