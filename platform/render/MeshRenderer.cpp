/*
 * Defines the renderer's destructor out of line, with the default behaviour.
 */
#include "platform/render/MeshRenderer.h"

namespace Platform {
MeshRenderer::~MeshRenderer() = default;
}  // namespace Platform
