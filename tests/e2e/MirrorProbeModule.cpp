// A code module for the whole-launch test of right-to-left display: what a
// game's downloaded code sees of the camera effects in the host player. Its
// component, in the initial scene of a release the test makes, opens the
// toast template (a UI camera and a label), reports whether the camera
// carries the mirrored camera, then renders it with the right-to-left display
// off, on and off again and reports, each time, whether the camera's image is
// mirrored and whether the label's glyphs are mirrored back. It also builds a
// template that names effect components. Everything goes to the console,
// which the player prints.
#include <cmath>
#include <string>
#include <vector>

#include "bridge/GlobalBridge.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/MirrorFlipCamera.h"
#include "platform/engine/Console.h"
#include "platform/engine/Template.h"
#include "platform/hotruntime/HotRegistrar.h"
#include "platform/render/RenderPipeline.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWidget.h"

namespace {

using Platform::Console;

// Glyph x positions of the label as it fills now.
std::vector<float> GlyphXs(Platform::UILabel& label) {
  Platform::UIGeometry g;
  label.Fill(g);
  std::vector<float> xs;
  for (const auto& v : g.verts) xs.push_back(v.x);
  return xs;
}

// True when `now` is `plain` mirrored about one point (x' = -x + o for every
// vertex) and not `plain` itself.
bool MirroredOf(const std::vector<float>& now, const std::vector<float>& plain) {
  if (now.empty() || now.size() != plain.size() || now == plain) return false;
  const float o = now[0] + plain[0];
  for (size_t i = 0; i < now.size(); ++i)
    if (std::fabs(now[i] + plain[i] - o) > 1e-3f) return false;
  return true;
}

class Check : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Check)

 protected:
  void Start() override {
    std::string err;
    auto effects = Platform::TemplateLoader::Instantiate(
        std::string(R"({"name": "EffectProbe", "components": [{"type": "Camera"},
            {"type": "ActiveCommonRender_KinoBloom", "fields": {"_threshold": 1.5}},
            {"type": "MirrorFlipCamera", "fields": {"flipHorizontal": false}}]})"),
        nullptr, &err);
    auto* bloom = effects ? effects->GetComponent<ActiveCommonRender_KinoBloom>() : nullptr;
    Console::Log(std::string("mirror probe: effect template ") +
                 (bloom && bloom->setting->_threshold == 1.5f ? "built" : "failed: " + err));

    auto toast = Platform::TemplateLoader::InstantiateResource("Dialogs/ToastUI");
    auto* uiCamera = toast ? toast->GetComponentInChildren<Platform::UICamera>() : nullptr;
    auto* label = toast ? toast->GetComponentInChildren<Platform::UILabel>() : nullptr;
    if (!uiCamera || !uiCamera->camera() || !label) {
      Console::Log("mirror probe: no toast template with a UI camera and a label");
      return;
    }
    Platform::Camera& camera = *uiCamera->camera();
    const bool hasMirror = uiCamera->gameObject()->GetComponent<MirrorFlipCamera>() != nullptr;
    Console::Log(std::string("mirror probe: UI camera ") + (hasMirror ? "has" : "has no") + " MirrorFlipCamera");

    // The display flag is the game's own value, read through the bridge.
    static bool gameDisplay = false;
    SorvaHot::GlobalBridge::ArabDisplay.SetData([] { return gameDisplay; }, [](bool v) { gameDisplay = v; });
    label->SetText("mirror probe");
    SorvaHot::GlobalBridge::SetLua_ArabDisplay(false);
    const std::vector<float> plain = GlyphXs(*label);
    Platform::RenderPipeline pipeline;
    for (bool display : {false, true, false}) {
      SorvaHot::GlobalBridge::SetLua_ArabDisplay(display);
      Platform::ScriptableRenderContext context;
      pipeline.Render(context, {Platform::Handle<Platform::Camera>(&camera)});
      const bool cameraMirrored = camera.projectionMatrix()[0][0] < 0;
      const std::vector<float> xs = GlyphXs(*label);
      const char* glyphs = MirroredOf(xs, plain) ? "mirrored" : xs == plain ? "plain" : "moved otherwise";
      Console::Log(std::string("mirror probe: display ") + (display ? "on" : "off") + ": camera " +
                   (cameraMirrored ? "mirrored" : "plain") + ", label " + glyphs);
    }
    Platform::Object::Destroy(toast.Get());
    if (effects) Platform::Object::Destroy(effects.Get());
  }
};

}  // namespace

SORVA_HOT_MODULE("MirrorProbe", reg) {
  reg.Component<Check>("MirrorProbe.Check");
  return true;
}
