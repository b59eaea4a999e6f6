#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/bundle/asset.h"

namespace engine {

// How the pixels are laid out when scripts ask; both are kept as RGBA bytes here.
enum class TextureFormat { RGBA32, ARGB32 };
enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

// An image: RGBA, 8 bits per channel, rows from the top. Decoded from PNG or made blank; its
// pixels can be read and written, and Apply hands the changes to the renderer, which uploads
// the texture again when its version changed.
class TextureAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Texture;

  TextureAsset(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
  // A blank (transparent black) texture.
  TextureAsset(std::string name, int width, int height, TextureFormat format, bool mipmaps);
  // Decodes PNG bytes; throws std::runtime_error when they are not a PNG within the size limits.
  static std::shared_ptr<TextureAsset> Decode(std::string name, std::span<const std::uint8_t> png);

  int width() const { return width_; }
  int height() const { return height_; }
  // width * height * 4 bytes.
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

  // Pixels as colours from 0 to 1; (x, y) counts from the bottom-left corner, as texture
  // coordinates do. Out-of-range coordinates are clamped to the edge.
  glm::vec4 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const glm::vec4& color);
  // Replaces every pixel (rows from the top, width * height * 4 bytes).
  void SetPixels(std::vector<std::uint8_t> rgba);
  // Makes the changes since the last Apply visible to the renderer.
  void Apply() { ++version_; }
  int version() const { return version_; }

  TextureFormat format = TextureFormat::RGBA32;
  bool mipmaps = false;
  FilterMode filter = FilterMode::Bilinear;
  WrapMode wrap = WrapMode::Clamp;

  // A small magenta image that stands in for a texture that could not be had.
  static std::shared_ptr<TextureAsset> Missing();

 private:
  std::uint8_t* PixelAt(int x, int y);

  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  int version_ = 0;
};

}  // namespace engine
