#pragma once
// The component on each button of the start screen's message box: its
// background sprite, caption label, click collider and action.
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "startup/ButtonInfo.h"

namespace SorvaHybrid {

class HybridUI_Button : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(HybridUI_Button)

  Platform::Handle<Platform::UISprite> _sprite;
  Platform::Handle<Platform::UILabel> _text;
  Platform::Handle<Platform::UIBoxCollider> _collider;

  Platform::UIBoxCollider* Collider() const { return _collider.Get(); }
  const SorvaHot::Callback<HybridUI_MessageBox*>& Callback() const { return callback_; }
  void SetCallback(SorvaHot::Callback<HybridUI_MessageBox*> cb) { callback_ = std::move(cb); }

  // Sprite, caption and action from info.
  void SetData(const ButtonInfo& info);

  void RemapReferences(const Platform::Remapper& r) override;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext& ctx) override;

 private:
  SorvaHot::Callback<HybridUI_MessageBox*> callback_;
};

}  // namespace SorvaHybrid
