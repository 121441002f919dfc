#pragma once
// The system's render feature. It owns one object of each of its five
// passes and five process-wide registries keyed by camera; camera
// components switch an effect on for a camera by adding an entry and off by
// removing it, and every frame AddRenderPasses enqueues, for the camera
// being rendered, exactly the passes its entries name. Registries are
// never replaced; only removals and Clear empty them (a scene change does
// not). Main thread only.
#include <memory>
#include <vector>

#include "effects/CameraRegistry.h"
#include "effects/CleanAlpha_RenderPass.h"
#include "effects/GrabScreen_RenderPass.h"
#include "effects/KinoBloom_RenderPass.h"
#include "effects/ScreenEffect_RenderPass.h"
#include "effects/WaterRefractionMask_RenderPass.h"
#include "platform/render/RenderObjects.h"
#include "platform/render/ScriptableRenderer.h"

class Common_RenderFeature : public Platform::ScriptableRendererFeature {
 public:
  using CameraHandle = Platform::Handle<Platform::Camera>;
  using RenderObjectsList = std::vector<std::shared_ptr<Platform::RenderObjectsPass>>;

  static CameraRegistry<GrabScreen_RenderPass::Setting>& cam2GrabScreen();
  static CameraRegistry<std::shared_ptr<KinoBloom_RenderPass::Setting>>& cam2KinoBloom();
  static CameraRegistry<ScreenEffect_RenderPass::Setting>& cam2ScreenEffect();
  static CameraRegistry<WaterRefractionMask_RenderPass::Setting>& cam2WaterRefractionMask();

  // With settings: writes "GrabRenderPass" into their pass tag and registers
  // a render-objects pass built from them beside the grab.
  static void AddCamera_GrabScreen(CameraHandle camera, int grabPassEvent, Platform::RenderObjectsSettings* settings);
  static void RemoveCamera_GrabScreen(CameraHandle camera);
  // Keeps the caller's Setting itself: later changes reach the next frame.
  static void AddCamera_KinoBloom(CameraHandle camera, std::shared_ptr<KinoBloom_RenderPass::Setting> setting);
  static void RemoveCamera_KinoBloom(CameraHandle camera);
  // add: appends unless that pass is in the list already; !add: removes its
  // first occurrence (the list stays, also when empty).
  static void AddCamera_RenderObject(CameraHandle camera, std::shared_ptr<Platform::RenderObjectsPass> pass, bool add);
  static void RemoveCamera_RenderObject(CameraHandle camera);
  static void AddCamera_ScreenEffect(CameraHandle camera, int passEvent, ScreenEffect_RenderPass::RenderAction action);
  static void RemoveCamera_ScreenEffect(CameraHandle camera);
  static void AddCamera_WaterRefractionMask(CameraHandle camera, const WaterRefractionMask_RenderPass::Setting& setting);
  static void RemoveCamera_WaterRefractionMask(CameraHandle camera);
  static void Clear();

  // Registers every effect component by its type name for templates and code
  // modules, and hooks the UI toolkit to the mirrored camera (UI cameras get
  // one when RuntimeData.SupportArab is set; labels mirror back while the
  // right-to-left display is on). Runs at static initialisation wherever this
  // file is linked; a host calls it to say so. Repeating it changes nothing.
  static void RegisterComponents();

  // The camera's render-objects list, or nullptr when it has none.
  static const RenderObjectsList* RenderObjectsOf(CameraHandle camera);

  // A render-objects pass of the pipeline built from a settings record.
  static std::shared_ptr<Platform::RenderObjectsPass> BuildRenderObjectsPass(const Platform::RenderObjectsSettings& s);

  void Create() override;
  // Reads the registries, writes the passes' per-camera values and enqueues;
  // allocates nothing.
  void AddRenderPasses(Platform::ScriptableRenderer& renderer, Platform::RenderingData& data) override;

 private:
  static CameraRegistry<RenderObjectsList>& cam2RenderPass();
  std::unique_ptr<GrabScreen_RenderPass> grabPass;
  std::unique_ptr<KinoBloom_RenderPass> bloomPass;
  std::unique_ptr<CleanAlpha_RenderPass> cleanAlphaPass;
  std::unique_ptr<ScreenEffect_RenderPass> screenEffectPass;
  std::unique_ptr<WaterRefractionMask_RenderPass> waterRefractionMask;
};
