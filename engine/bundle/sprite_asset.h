#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/texture_asset.h"

namespace engine {

// Finds a texture that a sprite or atlas names (in the same bundle or resource folder); nullptr
// when there is none.
using TextureLookup = std::function<std::shared_ptr<TextureAsset>(const std::string& name)>;

// A rectangle in pixels of a texture, measured from its top-left corner.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// A rectangle of a texture shown as one picture. The pivot is a fraction of the rectangle
// (0.5, 0.5 is its centre); pixels_per_unit says how many texture pixels make one scene unit.
class SpriteAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Sprite;

  SpriteAsset(std::string name, std::shared_ptr<TextureAsset> texture, PixelRect rect,
              glm::vec2 pivot, float pixels_per_unit);
  // Decodes {"texture", "rect": [x, y, w, h], "pivot": [x, y], "pixelsPerUnit",
  // "border": [left, bottom, right, top]}; throws
  // std::runtime_error when the JSON is wrong, the texture is missing or the rectangle leaves it.
  static std::shared_ptr<SpriteAsset> Decode(std::string name, std::span<const std::uint8_t> json,
                                             const TextureLookup& textures);

  const std::shared_ptr<TextureAsset>& texture() const { return texture_; }
  const PixelRect& rect() const { return rect_; }
  glm::vec2 pivot() const { return pivot_; }
  float pixels_per_unit() const { return pixels_per_unit_; }
  // The edges a sliced image keeps at their size: left, bottom, right, top, in pixels.
  glm::vec4 border() const { return border_; }
  void set_border(const glm::vec4& border) { border_ = border; }

 private:
  std::shared_ptr<TextureAsset> texture_;
  PixelRect rect_;
  glm::vec2 pivot_;
  float pixels_per_unit_;
  glm::vec4 border_{0.0f};
};

// Named sprites that share one texture.
class SpriteAtlasAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::SpriteAtlas;

  SpriteAtlasAsset(std::string name, std::shared_ptr<TextureAsset> texture,
                   std::vector<std::shared_ptr<SpriteAsset>> sprites);
  // Decodes {"texture", "pixelsPerUnit", "sprites": [{"name", "rect", "pivot"}]}; throws like
  // SpriteAsset::Decode, and on a sprite name used twice.
  static std::shared_ptr<SpriteAtlasAsset> Decode(std::string name,
                                                  std::span<const std::uint8_t> json,
                                                  const TextureLookup& textures);

  const std::shared_ptr<TextureAsset>& texture() const { return texture_; }
  const std::vector<std::shared_ptr<SpriteAsset>>& sprites() const { return sprites_; }
  // The sprite of that name, or nullptr.
  std::shared_ptr<SpriteAsset> GetSprite(std::string_view name) const;

 private:
  std::shared_ptr<TextureAsset> texture_;
  std::vector<std::shared_ptr<SpriteAsset>> sprites_;
};

// Finds the sprite atlas that an asset names (in the same bundle or resource folder); nullptr
// when there is none.
using AtlasLookup = std::function<std::shared_ptr<SpriteAtlasAsset>(const std::string& name)>;

}  // namespace engine
