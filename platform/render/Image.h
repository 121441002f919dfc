#pragma once
// A float RGBA image, rows bottom to top as the device stores them (PNG
// writing flips them to top to bottom). Sampling is bilinear at texel
// centres with the edge mirrored (texel -1 reads texel 0), which keeps the
// mean of symmetric filters.
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace Platform {

class Image {
 public:
  Image() = default;
  Image(int width, int height, glm::vec4 fill = glm::vec4(0.0f));

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  glm::vec4& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }
  const glm::vec4& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }
  std::vector<glm::vec4>& pixels() { return pixels_; }
  const std::vector<glm::vec4>& pixels() const { return pixels_; }

  // Bilinear sample at texel coordinates (texel centres at i + 0.5).
  glm::vec4 SampleTexel(float tx, float ty) const;
  // Bilinear sample at normalised coordinates (0..1 across the image).
  glm::vec4 Sample(float u, float v) const { return SampleTexel(u * static_cast<float>(width_), v * static_cast<float>(height_)); }

  // 8-bit RGBA PNG through libpng, values clamped to 0..1. False (and
  // *error) when the file cannot be written.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<glm::vec4> pixels_;
};

}  // namespace Platform
