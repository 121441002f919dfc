/*
 * Stores the installed callbacks in one shared struct and forwards toolkit calls to them, falling
 * back to a neutral result when a slot is empty.
 */
#include "platform/ui/UIHooks.h"

namespace Platform {
namespace {
struct Hooks {
  UIHooks::ArabicConverter arabic;
  UIHooks::AtlasReporter atlas;
  UIHooks::CameraWake cameraWake;
  UIHooks::MirrorQuery mirror;
};
Hooks& H() {
  // Built on first use, so a hook can be installed during static initialisation regardless of the
  // order of source files.
  static Hooks h;
  return h;
}
}  // namespace

void UIHooks::SetArabicConverter(ArabicConverter f) { H().arabic = std::move(f); }
void UIHooks::SetAtlasReporter(AtlasReporter f) { H().atlas = std::move(f); }
void UIHooks::SetCameraWake(CameraWake f) { H().cameraWake = std::move(f); }
void UIHooks::SetMirrorQuery(MirrorQuery f) { H().mirror = std::move(f); }

std::string UIHooks::ConvertArabic(std::string_view text, bool supportEmoji) {
  // Without a converter the caller still gets its own string, never a view into the argument.
  return H().arabic ? H().arabic(text, supportEmoji) : std::string(text);
}
bool UIHooks::HasArabicConverter() { return static_cast<bool>(H().arabic); }
void UIHooks::ReportAtlas(bool flag, const std::string& atlasName, Handle<GameObject> spriteObj) {
  if (H().atlas) H().atlas(flag, atlasName, spriteObj);
}
void UIHooks::CameraWoke(UICamera& camera) {
  if (H().cameraWake) H().cameraWake(camera);
}
bool UIHooks::MirrorLabels() { return H().mirror && H().mirror(); }
// Assigning a fresh struct also destroys the old callbacks and whatever they captured.
void UIHooks::Reset() { H() = Hooks{}; }

}  // namespace Platform
