/*
 * Writes a draw's settings as one line of text: tag, queue and mask are there in any case, the
 * other parts only when set or enabled. The name tables are indexed by enum value, so they must
 * follow the order of the enums in the header.
 */
#include "platform/render/DrawingSettings.h"

#include <cstdio>

namespace Platform {

namespace {
const char* Name(CompareFunction f) {
  static const char* n[] = {"disabled", "never", "less", "equal", "lessequal", "greater", "notequal", "greaterequal", "always"};
  return n[static_cast<int>(f)];
}
const char* Name(StencilOp o) {
  static const char* n[] = {"keep", "zero", "replace", "incrsat", "decrsat", "invert", "incrwrap", "decrwrap"};
  return n[static_cast<int>(o)];
}
}  // namespace

std::string DrawingSettings::Describe() const {
  char mask[16];
  // The cast makes the default mask of -1 print as 0xffffffff.
  std::snprintf(mask, sizeof mask, "0x%08x", static_cast<unsigned>(layerMask));
  std::string s = tag + (queue == RenderQueueType::Opaque ? " opaque" : " transparent") + " mask " + mask;
  if (!passNames.empty()) {
    s += " passes [";
    for (std::size_t i = 0; i < passNames.size(); ++i) s += (i ? "," : "") + passNames[i];
    s += "]";
  }
  if (overrideMaterial) s += " override " + overrideMaterial->name() + " pass " + std::to_string(overrideMaterialPassIndex);
  if (overrideDepth) s += std::string(" depth ") + (depth.writeEnabled ? "write " : "nowrite ") + Name(depth.compareFunction);
  // The three operations come in the order pass, fail, depth fail.
  if (stencil.enabled)
    s += " stencil " + std::to_string(stencil.reference) + " " + Name(stencil.compareFunction) + " " + Name(stencil.passOperation) +
         " " + Name(stencil.failOperation) + " " + Name(stencil.zFailOperation);
  if (camera.overrideCamera) s += " camera override";
  return s;
}

}  // namespace Platform
