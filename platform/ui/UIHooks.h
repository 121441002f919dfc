#pragma once
// The toolkit's registration points for services that live above the
// platform layer. Each hook is empty until a higher layer installs it; an
// empty hook gives the neutral result (text unchanged, no report, nothing
// added), so the toolkit works on its own in tests and tools.
// Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Object.h"

namespace Platform {

class UICamera;

class UIHooks {
 public:
  // Right-to-left processing of a label's wrapped text (markup included):
  // returns the text to show. Called when the global switch or the label's
  // own flag asks for it.
  using ArabicConverter = std::function<std::string(std::string_view text, bool supportEmoji)>;
  // A sprite's atlas use: flag, atlas name ("" when none), the sprite's object.
  using AtlasReporter = std::function<void(bool flag, const std::string& atlasName, Handle<GameObject> spriteObj)>;
  // Runs at the end of every UI camera's Awake.
  using CameraWake = std::function<void(UICamera& camera)>;
  // Whether labels must mirror their glyphs back (right-to-left display).
  using MirrorQuery = std::function<bool()>;

  static void SetArabicConverter(ArabicConverter f);
  static void SetAtlasReporter(AtlasReporter f);
  static void SetCameraWake(CameraWake f);
  static void SetMirrorQuery(MirrorQuery f);

  static std::string ConvertArabic(std::string_view text, bool supportEmoji);
  static bool HasArabicConverter();
  static void ReportAtlas(bool flag, const std::string& atlasName, Handle<GameObject> spriteObj);
  static void CameraWoke(UICamera& camera);
  static bool MirrorLabels();

  // Empties every hook (tests).
  static void Reset();
};

}  // namespace Platform
