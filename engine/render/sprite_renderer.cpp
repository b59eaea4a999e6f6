/*
 * Turns a sprite into one world-space quad and adds it to the draw list with its sorting keys. The
 * material is shared until material() is called, which swaps in a private instance.
 */
#include "engine/render/sprite_renderer.h"

#include <utility>

#include "engine/render/draw_list.h"
#include "engine/transform.h"

namespace engine {

void SpriteRenderer::set_shared_material(std::shared_ptr<Material> material) {
  // Null falls back to the default material, so Collect can dereference material_ without a check.
  material_ = material ? std::move(material) : Material::DefaultSprite();
  // Forgetting the private instance makes the next material() call copy the newly set one.
  own_material_ = false;
}

const std::shared_ptr<Material>& SpriteRenderer::material() {
  if (!own_material_) {
    material_ = material_->Instance();
    own_material_ = true;
  }
  return material_;
}

void SpriteRenderer::Collect(DrawList& list, const ViewInfo& view) {
  if (!sprite || !sprite->texture()) return;
  const PixelRect& rect = sprite->rect();
  const TextureAsset& texture = *sprite->texture();
  // A 200 by 100 pixel sprite at 100 pixels per unit with pivot (0.5, 0.5) spans (-1, -0.5) to (1,
  // 0.5).
  const glm::vec2 size = glm::vec2(rect.width, rect.height) / sprite->pixels_per_unit();
  const glm::vec2 min = -sprite->pivot() * size;
  const glm::vec2 max = min + size;
  // Sprite rectangles count from the top-left, texture coordinates from the bottom-left.
  glm::vec2 uv_min(rect.x / texture.width(), 1.0f - (rect.y + rect.height) / texture.height());
  glm::vec2 uv_max((rect.x + rect.width) / texture.width(), 1.0f - rect.y / texture.height());
  // Flipping swaps texture coordinates only, so the quad stays in place even with an off-centre
  // pivot.
  if (flip_x) std::swap(uv_min.x, uv_max.x);
  if (flip_y) std::swap(uv_min.y, uv_max.y);
  Quad quad = Quad::Rect(min, max, uv_min, uv_max, color);
  // Corners go to world space here so sprites of one texture batch whatever their transforms.
  const glm::mat4 to_world = transform().local_to_world();
  for (auto& corner : quad.corners)
    corner.position = glm::vec3(to_world * glm::vec4(corner.position, 1));
  DrawOrder order{material_->render_queue, sorting_layer, sorting_order,
                  view.Depth(transform().position())};
  list.AddQuads(order, *material_, &texture, std::span(&quad, 1));
}

}  // namespace engine
