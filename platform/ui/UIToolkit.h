#pragma once
// Registers the toolkit's widgets in the engine's component registry under
// their type names ("UILabel", "UISprite", ...), so that JSON templates and
// scenes build them. Safe to call more than once.
namespace Platform {

class UIToolkit {
 public:
  static void RegisterComponents();
};

}  // namespace Platform
