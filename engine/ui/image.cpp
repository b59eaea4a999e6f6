#include "engine/ui/image.h"

#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/material.h"

namespace engine {

void UiDrawContext::AddQuads(const Material& material, const TextureAsset* texture,
                             std::span<const Quad> quads) {
  if (placement_ == glm::mat3(1.0f)) {
    list_.AddQuads(DrawOrder{}, material, texture, quads);
    return;
  }
  std::vector<Quad> placed(quads.begin(), quads.end());
  for (Quad& quad : placed)
    for (QuadVertex& corner : quad.corners) {
      const glm::vec3 at = placement_ * glm::vec3(corner.position.x, corner.position.y, 1.0f);
      corner.position.x = at.x;
      corner.position.y = at.y;
    }
  list_.AddQuads(DrawOrder{}, material, texture, placed);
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
