#include "engine/render/texture_atlas.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/common.hpp>

#include "engine/bundle/texture_asset.h"

namespace engine {
namespace {

struct Size {
  int width, height;
};

Size InputSize(const TextureAsset* texture) {
  return texture ? Size{texture->width(), texture->height()} : Size{1, 1};
}

Size Scaled(Size size, float scale) {
  return {std::max(1, static_cast<int>(std::floor(size.width * scale))),
          std::max(1, static_cast<int>(std::floor(size.height * scale)))};
}

// Places the padded rectangles; false when they do not all fit.
bool Place(const std::vector<Size>& sizes, int atlas, int padding, std::vector<stbrp_rect>& out) {
  out.assign(sizes.size(), {});
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    out[i].id = static_cast<int>(i);
    out[i].w = sizes[i].width + padding;
    out[i].h = sizes[i].height + padding;
  }
  std::vector<stbrp_node> nodes(atlas);
  stbrp_context context;
  stbrp_init_target(&context, atlas, atlas, nodes.data(), static_cast<int>(nodes.size()));
  return stbrp_pack_rects(&context, out.data(), static_cast<int>(out.size())) == 1;
}

// Writes the input's pixel (x, y) of its copy of `size`, from the bottom-left, to `out`: the
// bytes themselves at full size, sampled bilinearly when the copy is smaller than the input.
void Texel(const TextureAsset* texture, Size size, int x, int y, std::uint8_t* out) {
  if (!texture) {
    std::fill(out, out + 4, std::uint8_t{255});
    return;
  }
  if (size.width == texture->width() && size.height == texture->height()) {
    const std::size_t row = static_cast<std::size_t>(texture->height() - 1 - y);
    const std::uint8_t* in = &texture->rgba()[(row * texture->width() + x) * 4];
    std::copy(in, in + 4, out);
    return;
  }
  const float fx = (x + 0.5f) * texture->width() / size.width - 0.5f;
  const float fy = (y + 0.5f) * texture->height() / size.height - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - x0, ty = fy - y0;
  const glm::vec4 bottom = glm::mix(texture->GetPixel(x0, y0), texture->GetPixel(x0 + 1, y0), tx);
  const glm::vec4 top =
      glm::mix(texture->GetPixel(x0, y0 + 1), texture->GetPixel(x0 + 1, y0 + 1), tx);
  const glm::vec4 c = glm::mix(bottom, top, ty);
  for (int k = 0; k < 4; ++k)
    out[k] = static_cast<std::uint8_t>(glm::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

TextureAtlas PackTextures(const std::vector<const TextureAsset*>& textures, int size, int padding,
                          std::string name) {
  TextureAtlas result;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 0);
  std::vector<Size> sizes;
  for (const TextureAsset* texture : textures) sizes.push_back(InputSize(texture));
  std::vector<stbrp_rect> placed;
  std::vector<Size> scaled = sizes;
  // Each try shrinks every input by a tenth. Inputs that find no room even at a pixel or two
  // (more inputs than the atlas holds) sample the atlas's bottom-left corner.
  while (!Place(scaled, size, padding, placed) && result.scale > 1e-3f) {
    result.scale *= 0.9f;
    for (std::size_t i = 0; i < sizes.size(); ++i) scaled[i] = Scaled(sizes[i], result.scale);
  }
  const int half = padding / 2;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const stbrp_rect& r = placed[i];
    const Size s = scaled[i];
    const int left = r.was_packed ? r.x + half : 0, bottom = r.was_packed ? r.y + half : 0;
    result.rects.emplace_back(static_cast<float>(left) / size, static_cast<float>(bottom) / size,
                              static_cast<float>(s.width) / size,
                              static_cast<float>(s.height) / size);
    if (!r.was_packed) continue;
    // The copy plus its edge repeated into the padding around it.
    for (int y = -half; y < s.height + padding - half; ++y) {
      const int ay = bottom + y;
      if (ay < 0 || ay >= size) continue;
      for (int x = -half; x < s.width + padding - half; ++x) {
        const int ax = left + x;
        if (ax < 0 || ax >= size) continue;
        std::uint8_t* p = &pixels[(static_cast<std::size_t>(size - 1 - ay) * size + ax) * 4];
        Texel(textures[i], s, std::clamp(x, 0, s.width - 1), std::clamp(y, 0, s.height - 1), p);
      }
    }
  }
  result.texture = std::make_shared<TextureAsset>(std::move(name), size, size, std::move(pixels));
  return result;
}

}  // namespace engine
