#include "engine/ui/image.h"

#include <glm/common.hpp>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/material.h"

namespace engine {

void UiDrawContext::AddQuads(const Material& material, const TextureAsset* texture,
                             std::span<const Quad> quads) {
  if (placement_ == glm::mat3(1.0f) && !clip_) {
    list_.AddQuads(DrawOrder{}, material, texture, quads);
    return;
  }
  std::vector<Quad> placed;
  placed.reserve(quads.size());
  for (Quad quad : quads) {
    for (QuadVertex& corner : quad.corners) {
      const glm::vec3 at = placement_ * glm::vec3(corner.position.x, corner.position.y, 1.0f);
      corner.position.x = at.x;
      corner.position.y = at.y;
    }
    if (!clip_) {
      placed.push_back(quad);
    } else if (auto cut = ClipQuad(quad, *clip_)) {
      placed.push_back(*cut);
    }
  }
  if (!placed.empty()) list_.AddQuads(DrawOrder{}, material, texture, placed);
}

std::optional<Quad> ClipQuad(const Quad& quad, const UiRect& clip) {
  glm::vec2 min(quad.corners[0].position), max = min;
  for (const QuadVertex& corner : quad.corners) {
    min = glm::min(min, glm::vec2(corner.position));
    max = glm::max(max, glm::vec2(corner.position));
  }
  const glm::vec2 cut_min = glm::max(min, clip.min);
  const glm::vec2 cut_max = glm::min(max, clip.max);
  if (!(cut_min.x < cut_max.x && cut_min.y < cut_max.y)) return std::nullopt;
  if (cut_min == min && cut_max == max) return quad;
  // Corners counter-clockwise from the bottom-left: an axis-aligned quad has 0 at its minimum
  // and 2 at its maximum.
  const QuadVertex& lo = quad.corners[0];
  const QuadVertex& hi = quad.corners[2];
  if (glm::vec2(lo.position) != min || glm::vec2(hi.position) != max) return quad;
  Quad cut = quad;
  const glm::vec2 size = max - min;
  for (QuadVertex& corner : cut.corners) {
    const glm::vec2 at = glm::clamp(glm::vec2(corner.position), cut_min, cut_max);
    // Texture coordinates move with the position along each axis of the rectangle.
    const glm::vec2 share(size.x > 0 ? (at.x - min.x) / size.x : 0,
                          size.y > 0 ? (at.y - min.y) / size.y : 0);
    corner.uv = glm::mix(lo.uv, hi.uv, share);
    corner.position = glm::vec3(at, corner.position.z);
  }
  return cut;
}

const Material& Graphic::material_for_rendering() const {
  return material ? *material : *Material::DefaultUi();
}

void Image::Populate(UiDrawContext& context, const UiRect& rect) {
  if (!sprite || !sprite->texture()) {
    const Quad quad = Quad::Rect(rect.min, rect.max, {0, 0}, {1, 1}, drawn_color());
    context.AddQuads(material_for_rendering(), Material::WhiteTexture().get(), std::span(&quad, 1));
    return;
  }
  const TextureAsset& texture = *sprite->texture();
  const PixelRect& r = sprite->rect();
  const glm::vec2 texture_size(texture.width(), texture.height());
  // Sprite rectangles count from the top-left, texture coordinates from the bottom-left.
  const glm::vec2 uv_min(r.x / texture_size.x, 1.0f - (r.y + r.height) / texture_size.y);
  const glm::vec2 uv_max((r.x + r.width) / texture_size.x, 1.0f - r.y / texture_size.y);
  const glm::vec4 border = sprite->border();  // left, bottom, right, top in pixels
  if (type == Type::Simple || border == glm::vec4(0.0f)) {
    const Quad quad = Quad::Rect(rect.min, rect.max, uv_min, uv_max, drawn_color());
    context.AddQuads(material_for_rendering(), &texture, std::span(&quad, 1));
    return;
  }
  // Nine quads: the corners keep their size, the edges stretch one way, the middle both.
  const float units_per_pixel = 100.0f / sprite->pixels_per_unit();
  glm::vec2 lo(border.x, border.y), hi(border.z, border.w);
  lo *= units_per_pixel;
  hi *= units_per_pixel;
  // A rectangle smaller than its borders shrinks them in proportion.
  const glm::vec2 size = rect.size();
  for (int axis = 0; axis < 2; ++axis) {
    const float total = lo[axis] + hi[axis];
    if (total > size[axis] && total > 0) {
      lo[axis] *= size[axis] / total;
      hi[axis] *= size[axis] / total;
    }
  }
  const float xs[4] = {rect.min.x, rect.min.x + lo.x, rect.max.x - hi.x, rect.max.x};
  const float ys[4] = {rect.min.y, rect.min.y + lo.y, rect.max.y - hi.y, rect.max.y};
  const float us[4] = {uv_min.x, uv_min.x + border.x / texture_size.x,
                       uv_max.x - border.z / texture_size.x, uv_max.x};
  const float vs[4] = {uv_min.y, uv_min.y + border.y / texture_size.y,
                       uv_max.y - border.w / texture_size.y, uv_max.y};
  std::vector<Quad> quads;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
        quads.push_back(Quad::Rect({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
                                   {us[i + 1], vs[j + 1]}, drawn_color()));
  context.AddQuads(material_for_rendering(), &texture, quads);
}

void RawImage::Populate(UiDrawContext& context, const UiRect& rect) {
  const TextureAsset* shown = texture ? texture.get() : Material::WhiteTexture().get();
  const Quad quad = Quad::Rect(rect.min, rect.max, uv_rect.min, uv_rect.max, drawn_color());
  context.AddQuads(material_for_rendering(), shown, std::span(&quad, 1));
}

}  // namespace engine
