// Object templates and scenes are JSON from bundles of the downloaded data:
// built and instantiated with the toolkit's widgets registered, then
// destroyed.
#include <cstdint>
#include <string>

#include "platform/engine/Console.h"
#include "platform/engine/Object.h"
#include "platform/engine/Player.h"
#include "platform/engine/Template.h"
#include "platform/ui/UIToolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Platform::Player* player = [] {
    Platform::UIToolkit::RegisterComponents();
    return new Platform::Player();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto go = Platform::TemplateLoader::Instantiate(text, nullptr, &error);
  if (go) Platform::Object::Destroy(go.Get());
  player->Step();
  return 0;
}
