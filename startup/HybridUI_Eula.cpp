#include "startup/HybridUI_Eula.h"

#include "platform/engine/Application.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFields.h"

namespace SorvaHybrid::Auth {

void HybridUI_Eula::OnBtnRefuseClick() {
  if (auto* n = _notice.Get()) n->SetActive(true);
}

void HybridUI_Eula::OnBtnWaitClick() {
  if (auto* n = _notice.Get()) n->SetActive(false);
}

void HybridUI_Eula::OnBtnQuitClick() { Platform::Application::Quit(); }

void HybridUI_Eula::OnBtnConfirmClick() {
  Platform::PlayerPrefs::SetInt(PREFSKEY, 1);
  Platform::PlayerPrefs::Save();
  gameObject()->SetActive(false);
}

void HybridUI_Eula::RegisterMethods() {
  Platform::UIMethods::Register<HybridUI_Eula>("OnBtnRefuseClick", &HybridUI_Eula::OnBtnRefuseClick);
  Platform::UIMethods::Register<HybridUI_Eula>("OnBtnWaitClick", &HybridUI_Eula::OnBtnWaitClick);
  Platform::UIMethods::Register<HybridUI_Eula>("OnBtnQuitClick", &HybridUI_Eula::OnBtnQuitClick);
  Platform::UIMethods::Register<HybridUI_Eula>("OnBtnConfirmClick", &HybridUI_Eula::OnBtnConfirmClick);
}

void HybridUI_Eula::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  Platform::UIFields::ReadRef(f, "_notice", _notice, ctx);
}

}  // namespace SorvaHybrid::Auth
