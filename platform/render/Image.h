#pragma once
// A float RGBA image, rows bottom to top as the device stores them (PNG
// writing flips them to top to bottom). Sampling is bilinear at texel
// centres with the edge mirrored (texel -1 reads texel 0), which keeps the
// mean of symmetric filters.
#include <functional>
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
  glm::vec4 SampleTexel(float tx, float ty) const {
    float fx = tx - 0.5f, fy = ty - 0.5f;
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    // Inside the image: no mirroring needed (the common case, kept inline).
    if (fx >= 0.0f && fy >= 0.0f && x0 + 1 < width_ && y0 + 1 < height_) {
      float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
      const glm::vec4* r0 = &pixels_[static_cast<std::size_t>(y0) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x0)];
      const glm::vec4* r1 = r0 + width_;
      glm::vec4 top = r0[0] + (r0[1] - r0[0]) * ax;
      glm::vec4 bottom = r1[0] + (r1[1] - r1[0]) * ax;
      return top + (bottom - top) * ay;
    }
    return SampleEdge(tx, ty);
  }
  // Bilinear sample at normalised coordinates (0..1 across the image).
  glm::vec4 Sample(float u, float v) const { return SampleTexel(u * static_cast<float>(width_), v * static_cast<float>(height_)); }

  // 8-bit RGBA PNG through libpng, values clamped to 0..1. False (and
  // *error) when the file cannot be written.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

 private:
  glm::vec4 SampleEdge(float tx, float ty) const;
  int width_ = 0, height_ = 0;
  std::vector<glm::vec4> pixels_;
};

// Runs rowFn(y) for y in [0, height) on up to 8 threads (rows are
// independent in every kernel: each writes its own row only).
void ForRows(int height, const std::function<void(int)>& rowFn);

}  // namespace Platform
