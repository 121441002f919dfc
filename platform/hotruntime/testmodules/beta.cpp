// Test module "Hot.Beta": a second module with a component of its own.
#include <string>

#include "platform/hotruntime/HotRegistrar.h"

namespace {
class Marker : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Marker)

 protected:
  void Start() override { gameObject()->SetName("beta-started"); }
};
}  // namespace

SORVA_HOT_MODULE("Hot.Beta", reg) {
  reg.Component<Marker>("Beta.Marker");
  reg.Method("Beta.Info.Version", [] { return std::string("2.0"); });
  return true;
}
