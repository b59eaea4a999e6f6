#pragma once

#include <memory>

#include "engine/bundle/sprite_asset.h"
#include "engine/ui/graphic.h"

namespace engine {

// A sprite (or, without one, a plain colour) drawn in the element's rectangle. Simple stretches
// the sprite over the rectangle; sliced keeps the sprite's border at its size (in pixels of a
// sprite of 100 pixels per unit) and stretches the middle.
class Image : public Copyable<Image, Graphic> {
 public:
  enum class Type { Simple, Sliced };
  std::shared_ptr<SpriteAsset> sprite;
  Type type = Type::Simple;

  void Populate(UiDrawContext& context, const UiRect& rect) override;
};

// A texture (or a window of it, in texture coordinates) drawn in the element's rectangle.
class RawImage : public Copyable<RawImage, Graphic> {
 public:
  std::shared_ptr<TextureAsset> texture;
  UiRect uv_rect{{0, 0}, {1, 1}};

  void Populate(UiDrawContext& context, const UiRect& rect) override;
};

}  // namespace engine
