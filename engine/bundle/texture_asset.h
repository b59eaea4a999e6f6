#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

// A decoded image: RGBA, 8 bits per channel, rows from the top.
class TextureAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Texture;

  TextureAsset(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
  // Decodes PNG bytes; throws std::runtime_error when they are not a PNG within the size limits.
  static std::shared_ptr<TextureAsset> Decode(std::string name, std::span<const std::uint8_t> png);

  int width() const { return width_; }
  int height() const { return height_; }
  // width * height * 4 bytes.
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace engine
