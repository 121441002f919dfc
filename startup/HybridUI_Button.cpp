#include "startup/HybridUI_Button.h"

#include "platform/ui/UIFields.h"

namespace SorvaHybrid {

void HybridUI_Button::SetData(const ButtonInfo& info) {
  if (auto* s = _sprite.Get()) s->spriteName = info.BGSpriteName();
  if (auto* t = _text.Get()) t->SetText(info.Text);
  callback_ = info.Callback;
}

void HybridUI_Button::RemapReferences(const Platform::Remapper& r) {
  r(_sprite);
  r(_text);
  r(_collider);
}

void HybridUI_Button::Deserialize(const nlohmann::json& f, Platform::TemplateContext& ctx) {
  Platform::UIFields::ReadRef(f, "_sprite", _sprite, ctx);
  Platform::UIFields::ReadRef(f, "_text", _text, ctx);
  Platform::UIFields::ReadRef(f, "_collider", _collider, ctx);
}

}  // namespace SorvaHybrid
