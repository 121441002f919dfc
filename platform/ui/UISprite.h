#pragma once
// A sprite: one named picture from an atlas. It reports its atlas use
// through the UIHooks atlas reporter: true with its atlas when it is
// enabled, false when disabled, and, when the atlas is replaced while it is
// active and enabled, false for the old atlas (if any) then true for the
// new one (if any).
#include <string>

#include "platform/ui/UIWidget.h"

namespace Platform {

class UISprite : public UIWidget {
 public:
  SORVA_COMPONENT(UISprite)
  std::string spriteName;

  const std::string& atlas() const { return atlas_; }
  void SetAtlas(std::string atlas);

  void Deserialize(const nlohmann::json& fields, TemplateContext& ctx) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::string atlas_;
};

}  // namespace Platform
