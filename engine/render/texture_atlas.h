#pragma once

#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class TextureAsset;

// Textures packed side by side into one texture, and where each one landed.
struct TextureAtlas {
  std::shared_ptr<TextureAsset> texture;
  // One per input, in input order: x, y, width and height in fractions of the atlas, from the
  // bottom-left as texture coordinates count. A coordinate (u, v) of input i maps to
  // (x + u * width, y + v * height).
  std::vector<glm::vec4> rects;
  // The factor every input was scaled by to fit (1 when they fit at full size).
  float scale = 1.0f;
};

// Packs `textures` into one `size` x `size` texture with `padding` pixels between neighbours
// (and half of it at the atlas's border). The padding repeats each texture's edge pixels, so
// filtering at a rectangle's edge sees the texture's own border as it does unpacked. When the
// inputs do not fit at full size, all of them are scaled down by the same factor until they do.
// Null inputs take a rectangle of one white pixel.
TextureAtlas PackTextures(const std::vector<const TextureAsset*>& textures, int size, int padding,
                          std::string name = "atlas");

}  // namespace engine
