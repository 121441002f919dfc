/*
 * Holds RGBA8 pixels and decodes image files into them with stb_image. New content passes through
 * Reinitialize, which checks the byte count before it changes a member, so size and pixels stay in
 * step.
 */
#include "bridge/EngineTypes.h"

#include <climits>

#include <stb/stb_image.h>

namespace SorvaHot {

// Starts as transparent black; 2 by 3 pixels take 24 bytes.
Texture2D::Texture2D(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

bool Texture2D::Reinitialize(int width, int height, std::vector<std::uint8_t> rgba) {
  if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return false;
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  return true;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever channels the file has.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) return false;
  std::vector<std::uint8_t> rgba(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return Reinitialize(w, h, std::move(rgba));
}

}  // namespace SorvaHot
