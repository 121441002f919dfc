#pragma once
// Engine asset and camera types that the bridge hands across. The engine
// stand-in has no textures, shaders or fonts of its own yet; these are the
// smallest forms the bridge's callers need. Assets are shared objects (the
// holder keeps them alive); cameras are the render pipeline's camera
// components (held by handle, empty once destroyed).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraStack.h"

namespace SorvaHot {

// The asset type asked for by name lookups (the type of the wanted object).
using AssetType = std::type_index;

// An RGBA8 texture, rows top to bottom.
class Texture2D : public Platform::Object {
 public:
  Texture2D(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Replaces size and pixels (rgba holds width * height * 4 bytes).
  bool Reinitialize(int width, int height, std::vector<std::uint8_t> rgba);
  // Decodes an image file's bytes (PNG, JPEG, BMP, TGA, GIF) into this
  // texture, which takes the image's size. False when they do not decode;
  // the texture is then left as it was.
  bool LoadImage(std::span<const std::uint8_t> bytes);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

class Shader : public Platform::Object {
 public:
  explicit Shader(std::string shaderName) { SetName(std::move(shaderName)); }
};

class Font : public Platform::Object {
 public:
  explicit Font(std::string fontName) { SetName(std::move(fontName)); }
};

using Camera = Platform::Camera;
using CameraStack = Platform::CameraStack;

}  // namespace SorvaHot
