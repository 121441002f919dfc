/*
 * Builds the surroundings an effect needs to run without the game: a player, a pipeline with the
 * effects feature, one camera, and a resource manager serving materials from a map. Fixture
 * installs these on construction and clears the static state on destruction, so one can follow
 * another in the same process. Tests call Frame to render once and compare the recorded commands
 * as text.
 */
#pragma once
// Test helpers: a player with a camera, the feature in a pipeline, and a
// resource manager that hands out the effect materials by name.
#include <map>
#include <memory>
#include <string>

#include "bridge/GlobalBridge.h"
#include "effects/Common_RenderFeature.h"
#include "platform/engine/Player.h"
#include "platform/render/GL.h"
#include "platform/render/RenderPipeline.h"

namespace effects_test {

// The shader info carries only a name, a pass count and property types, with no real shader behind
// it.
inline std::shared_ptr<Platform::Material> NewMaterial(const std::string& name, int passes,
                                                       std::map<std::string, Platform::ShaderPropertyType> props = {}) {
  auto info = std::make_shared<Platform::ShaderInfo>();
  info->name = name;
  info->passCount = passes;
  info->properties = std::move(props);
  return std::make_shared<Platform::Material>(name, info);
}

class Materials : public SorvaHot::IResManager {
 public:
  std::map<std::string, std::shared_ptr<Platform::Object>> assets;
  std::vector<std::string> asked;
  std::shared_ptr<SorvaHot::Texture2D> GetTexture(const std::string&) override { return nullptr; }
  // Records the name before the lookup, so misses are listed too and a repeated load shows up as a
  // second entry. The asset type is ignored.
  std::shared_ptr<Platform::Object> GetAsset(const std::string& name, SorvaHot::AssetType) override {
    asked.push_back(name);
    auto it = assets.find(name);
    return it == assets.end() ? nullptr : it->second;
  }
  void Clear() override {}
  std::shared_ptr<SorvaHot::Font> PreferredFont() override { return nullptr; }
  void SetPreferredFont(std::shared_ptr<SorvaHot::Font>) override {}
};

struct Fixture {
  Platform::Player player;
  Platform::RenderPipeline pipeline;
  std::shared_ptr<Materials> materials = std::make_shared<Materials>();
  // Not owned: the camera belongs to the "cam" object.
  Platform::Camera* camera = nullptr;

  explicit Fixture(int width = 1920, int height = 1080) {
    Platform::Screen::SetResolution(width, height);
    pipeline.renderer().AddFeature(std::make_shared<Common_RenderFeature>());
    camera = Platform::GameObject::Create("cam")->AddComponent<Platform::Camera>();
    // Ten passes, because the bloom pass uses indices 0 to 9, the last one for cleaning alpha.
    materials->assets["mat_screenBloom.mat"] = NewMaterial("mat_screenBloom.mat", 10);
    materials->assets["mat_screenBlur.mat"] = NewMaterial("mat_screenBlur.mat", 2);
    materials->assets["mat_depthField.mat"] = NewMaterial("mat_depthField.mat", 1);
    materials->assets["mat_screenCleanAlpha.mat"] = NewMaterial("mat_screenCleanAlpha.mat", 1);
    SorvaHot::GlobalBridge::SetResManager(std::shared_ptr<SorvaHot::IResManager>(materials));
  }
  ~Fixture() {
    SorvaHot::GlobalBridge::SetResManager(nullptr);
    Common_RenderFeature::Clear();
    // The bloom material is cached in a static; left set, the next fixture's bloom would go on
    // using this one and never ask its own manager.
    KinoBloom_RenderPass::Mat().reset();
    Platform::Screen::SetResolution(1920, 1080);
  }
  Platform::Handle<Platform::Camera> cam() const { return Platform::Handle<Platform::Camera>(camera); }

  // Renders one frame and returns the commands of the camera, leaving out
  // the renderer's own draws and empty set-up buffers.
  std::vector<std::string> Frame(Platform::ScriptableRenderContext& ctx) {
    ctx.ClearRecord();
    pipeline.Render(ctx, {cam()});
    std::vector<std::string> out;
    for (auto& l : ctx.RecordLines())
      if (l.rfind("Draw", 0) != 0) out.push_back(l);
    return out;
  }
  std::vector<std::string> Frame() {
    Platform::ScriptableRenderContext ctx;
    auto lines = Frame(ctx);
    // Errors join the command list, so a test comparing the exact lines also fails when the
    // context reported one.
    for (auto& e : ctx.errors()) lines.push_back("ERROR " + e);
    return lines;
  }
};

}  // namespace effects_test
