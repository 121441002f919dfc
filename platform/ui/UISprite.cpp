/*
 * Tells UIHooks when a sprite starts or stops using an atlas: SetAtlas covers a change while the
 * sprite is active and enabled, the enable and disable callbacks cover the rest.
 */
#include "platform/ui/UISprite.h"

#include "platform/ui/UIFields.h"
#include "platform/ui/UIHooks.h"

namespace Platform {

void UISprite::SetAtlas(std::string atlas) {
  if (atlas == atlas_) return;
  // The new name is stored before the reports, so a reporter that reads atlas() already sees it.
  std::string old = std::exchange(atlas_, std::move(atlas));
  if (!isActiveAndEnabled()) return;
  if (!old.empty()) UIHooks::ReportAtlas(false, old, gameObject());
  if (!atlas_.empty()) UIHooks::ReportAtlas(true, atlas_, gameObject());
}

void UISprite::OnEnable() { UIHooks::ReportAtlas(true, atlas_, gameObject()); }
void UISprite::OnDisable() { UIHooks::ReportAtlas(false, atlas_, gameObject()); }

void UISprite::Deserialize(const nlohmann::json& f, TemplateContext& ctx) {
  UIWidget::Deserialize(f, ctx);
  UIFields::Read(f, "spriteName", spriteName);
  UIFields::Read(f, "atlas", atlas_);  // before Awake: the first enable reports it
}

}  // namespace Platform
