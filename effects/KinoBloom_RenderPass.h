#pragma once
// Bloom for one camera at a time: a soft-knee prefilter keeps the bright
// part of the image, a pyramid of three levels blurs it down and back up,
// and a final combine adds it to the camera image in the camera's target.
// One pass object serves every camera; the feature hands it the camera's
// Setting just before it is enqueued.
#include <array>
#include <memory>

#include "platform/render/RenderPass.h"
#include "platform/render/RenderTarget.h"

class KinoBloom_RenderPass : public Platform::ScriptableRenderPass {
 public:
  // Per-camera bloom values (the registering component's own object).
  class Setting {
   public:
    int rpEvent = Platform::RenderPassEvent::AfterRenderingPostProcessing;
    float _threshold = 0.8f;   // "Filters out pixels under this level of brightness."
    float _softKnee = 0.5f;    // 0..1 in the editor
    float _radius = 2.5f;      // 1..7 in the editor
    float _intensity = 0.8f;   // "Blend factor of the result image."
    bool _highQuality = true;  // "Controls filter quality and buffer resolution."
    bool _antiFlicker = true;  // "Reduces flashing noise with an additional filter."
    int _imageScale = 2;
    int _iterations = 3;
    bool _needCleanAlpha = false;  // drawn in front of the UI

    float thresholdGamma() const;
    void SetThresholdGamma(float v) { _threshold = v; }
    float thresholdLinear() const;
    void SetThresholdLinear(float v);
    float softKnee() const { return _softKnee; }
    void SetSoftKnee(float v) { _softKnee = v; }
    float radius() const { return _radius; }
    void SetRadius(float v) { _radius = v; }
    float intensity() const;
    void SetIntensity(float v) { _intensity = v; }
    bool highQuality() const { return _highQuality; }
    void SetHighQuality(bool v) { _highQuality = v; }
    bool antiFlicker() const { return _antiFlicker; }
    void SetAntiFlicker(bool v) { _antiFlicker = v; }
    bool cleanAlpha() const { return _needCleanAlpha; }
    void SetCleanAlpha(bool v) { _needCleanAlpha = v; }
  };

  static constexpr const char* k_RenderTag = "bloom pass";
  static constexpr int kLevels = 3;

  KinoBloom_RenderPass();

  // Shared by every camera; loaded on the first execute that finds it.
  static std::shared_ptr<Platform::Material>& Mat();

  std::shared_ptr<Setting> setting;
  Platform::RenderTargetIdentifier source;
  Platform::RenderTargetHandle bloomBuffer;
  std::array<Platform::RenderTargetHandle, kLevels> _blurBuffer1;
  std::array<Platform::RenderTargetHandle, kLevels> _blurBuffer2;
  Platform::RenderTargetHandle prefiltered;
  int targetWidth = 0;
  int targetHeight = 0;

  void OnCameraSetup(Platform::CommandBuffer& cmd, const Platform::RenderingData& data) override;
  void Configure(Platform::CommandBuffer& cmd, const Platform::RenderTextureDescriptor& desc) override;
  void Execute(Platform::ScriptableRenderContext& context, Platform::RenderingData& data) override;
  void FrameCleanup(Platform::CommandBuffer& cmd) override;

  // False when this frame's buffers could not be sized (a zero-size level):
  // the pass then records nothing until the next frame.
  bool configured() const { return configured_; }

 private:
  bool configured_ = false;
  bool cleanAlphaTaken_ = false;
};
