// Test module: registers a component, then reports failure; nothing of it
// may become visible.
#include "platform/hotruntime/HotRegistrar.h"

namespace {
class Doomed : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Doomed)
};
}  // namespace

SORVA_HOT_MODULE("Hot.Failing", reg) {
  reg.Component<Doomed>("Failing.Doomed");
  return false;
}
