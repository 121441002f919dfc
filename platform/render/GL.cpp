/*
 * Keeps the culling flag and the screen size in file-level variables, one set for the whole
 * process, so a change lasts until the next setter call.
 */
#include "platform/render/GL.h"

#include <algorithm>

namespace Platform {

namespace {
bool g_invert = false;
int g_width = 1920, g_height = 1080;
}  // namespace

bool GL::invertCulling() { return g_invert; }
void GL::SetInvertCulling(bool on) { g_invert = on; }
glm::mat4 GL::GetGPUProjectionMatrix(const glm::mat4& proj, bool) { return proj; }

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetResolution(int width, int height) {
  // Neither size can be 0, so dividing by them is defined.
  g_width = std::max(width, 1);
  g_height = std::max(height, 1);
}

}  // namespace Platform
