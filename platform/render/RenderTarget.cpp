/*
 * Gives a target's text form: a fixed word, or a temporary's shader property name.
 */
#include "platform/render/RenderTarget.h"

namespace Platform {

std::string RenderTargetIdentifier::Describe() const {
  switch (kind_) {
    case Kind::CameraTarget:
      return "camera";
    case Kind::Temporary:
      return ShaderProperty::Name(nameId());
    case Kind::None:
      break;
  }
  return "none";
}

}  // namespace Platform
