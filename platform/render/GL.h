#pragma once
// Process-wide graphics state that the render pipeline reads while drawing,
// and the screen the cameras render to.
#include <glm/mat4x4.hpp>

namespace Platform {

class GL {
 public:
  // Front and back faces swapped for the draws that follow (mirrored views).
  static bool invertCulling();
  static void SetInvertCulling(bool on);
  // The device's form of a projection matrix. Our device uses the same
  // clip-space conventions as the engine (depth -1..1, y up), also when
  // rendering into a texture, so the matrix comes back unchanged.
  static glm::mat4 GetGPUProjectionMatrix(const glm::mat4& proj, bool renderIntoTexture);
};

class Screen {
 public:
  static int width();
  static int height();
  // 1920 by 1080 until set; sizes below 1 become 1.
  static void SetResolution(int width, int height);
};

}  // namespace Platform
