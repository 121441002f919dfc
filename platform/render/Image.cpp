/*
 * Creates float images, samples them near their edges, spreads row work over threads and writes
 * PNG files. SampleTexel in the header hands over to SampleEdge when a texel it needs may lie
 * outside, and Mirror folds such indices back in. An empty image samples as zero and is refused by
 * WritePng.
 */
#include "platform/render/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <thread>

#include <png.h>

namespace Platform {

Image::Image(int width, int height, glm::vec4 fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

namespace {
// Half-sample mirror: ... 1 0 | 0 1 2 ... n-1 | n-1 n-2 ...
inline int Mirror(int i, int n) {
  if (n == 1) return 0;
  // For n = 4 the period is 8: index -1 becomes 7 and then 8 - 1 - 7 = 0, and index 5 becomes 2.
  int period = 2 * n;
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - 1 - i;
}
}  // namespace

glm::vec4 Image::SampleEdge(float tx, float ty) const {
  if (pixels_.empty()) return glm::vec4(0.0f);
  float fx = tx - 0.5f, fy = ty - 0.5f;
  // A plain cast would turn -0.5 into 0, where floor gives the -1 that Mirror and the blend weight
  // need.
  float x0f = std::floor(fx), y0f = std::floor(fy);
  float ax = fx - x0f, ay = fy - y0f;
  int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  int xa = Mirror(x0, width_), xb = Mirror(x0 + 1, width_);
  int ya = Mirror(y0, height_), yb = Mirror(y0 + 1, height_);
  glm::vec4 top = at(xa, ya) * (1.0f - ax) + at(xb, ya) * ax;
  glm::vec4 bottom = at(xa, yb) * (1.0f - ax) + at(xb, yb) * ax;
  return top * (1.0f - ay) + bottom * ay;
}

void ForRows(int height, const std::function<void(int)>& rowFn) {
  // hardware_concurrency may return 0, hence the lower bound of 1.
  int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  if (height < 64 || threads == 1) {
    for (int y = 0; y < height; ++y) rowFn(y);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // With 4 threads, thread 1 takes rows 1, 5, 9 and so on, which shares out costly regions of
      // the image.
      for (int y = t; y < height; y += threads) rowFn(y);
    });
  // The threads hold rowFn by reference, so they must end before this call returns.
  for (auto& th : pool) th.join();
}

bool Image::WritePng(const std::string& path, std::string* error) const {
  if (pixels_.empty()) {
    if (error) *error = "empty image";
    return false;
  }
  std::vector<std::uint8_t> rgba(pixels_.size() * 4);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const glm::vec4& p = at(x, height_ - 1 - y);  // PNG rows go top to bottom
      std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255.0f));
    }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width_);
  img.height = static_cast<png_uint_32>(height_);
  img.format = PNG_FORMAT_RGBA;
  bool ok = png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  if (!ok && error) *error = img.message;
  png_image_free(&img);
  return ok;
}

}  // namespace Platform
