#pragma once

#include <glm/vec4.hpp>
#include <memory>

#include "engine/bundle/sprite_asset.h"
#include "engine/render/drawable.h"
#include "engine/render/material.h"

namespace engine {

// Draws a sprite as a quad in the scene: its size is the sprite's rectangle in pixels divided
// by its pixels per unit, placed by its pivot on the object's position, in the object's
// rotation and scale. Sprites are transparent; they draw by sorting layer, then sorting order,
// then back to front.
class SpriteRenderer : public Copyable<SpriteRenderer, Drawable> {
 public:
  std::shared_ptr<SpriteAsset> sprite;
  glm::vec4 color{1.0f};
  bool flip_x = false;
  bool flip_y = false;
  int sorting_layer = 0;  // layers with a higher value draw later (on top)
  int sorting_order = 0;  // within a layer, higher orders draw later

  // The shared material (starts as the default sprite material).
  const std::shared_ptr<Material>& shared_material() const { return material_; }
  void set_shared_material(std::shared_ptr<Material> material);
  // The renderer's own instance: copied from the shared one on first use, so changing it
  // changes this renderer only.
  const std::shared_ptr<Material>& material();

  void Collect(DrawList& list, const ViewInfo& view) override;

 private:
  std::shared_ptr<Material> material_ = Material::DefaultSprite();
  bool own_material_ = false;
};

}  // namespace engine
