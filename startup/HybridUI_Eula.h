#pragma once
#include "platform/engine/Object.h"

namespace SorvaHybrid::Auth {

// The simpler consent panel: refuse (shows a notice), wait (hides it), quit,
// and confirm, which stores and saves "SORVA_CN_EULA_KEY" = 1 at once.
class HybridUI_Eula : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridUI_Eula)
  static constexpr const char* PREFSKEY = "SORVA_CN_EULA_KEY";
  Platform::Handle<Platform::GameObject> _notice;

  void OnBtnRefuseClick();
  void OnBtnWaitClick();
  void OnBtnQuitClick();
  void OnBtnConfirmClick();
  static void RegisterMethods();

  void RemapReferences(const Platform::Remapper& r) override { r(_notice); }
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;
};

}  // namespace SorvaHybrid::Auth
