#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <span>

#include "engine/component.h"
#include "engine/ui/rect_layout.h"

namespace engine {

class DrawList;
class Material;
class TextureAsset;
struct Quad;

// Where a canvas's graphics put their quads: in canvas units, each call drawn above the ones
// before it.
class UiDrawContext {
 public:
  UiDrawContext(DrawList& list, float scale_factor) : list_(list), scale_factor_(scale_factor) {}
  // `placement` maps the element's canvas units to the canvas's: the offset, rotation and scale
  // of the element's transform and its ancestors', about each one's pivot. `clip` is the
  // rectangle of the masks around the element, in the canvas's units.
  UiDrawContext(DrawList& list, float scale_factor, const glm::mat3& placement,
                std::optional<UiRect> clip = std::nullopt)
      : list_(list), scale_factor_(scale_factor), placement_(placement), clip_(clip) {}

  // Quads drawn with `material`, sampling `texture` (nullptr: the material's main texture).
  // Inside a mask they are cut to its rectangle.
  void AddQuads(const Material& material, const TextureAsset* texture, std::span<const Quad> quads);
  // Screen pixels per canvas unit (text rasterises its glyphs at this scale to stay sharp).
  float scale_factor() const { return scale_factor_; }

 private:
  DrawList& list_;
  float scale_factor_;
  glm::mat3 placement_{1.0f};
  std::optional<UiRect> clip_;
};

// The part of a quad inside `clip`, its texture coordinates cut to match; nothing when none of
// it is inside. An axis-aligned quad is cut exactly; a turned one is kept whole unless it lies
// wholly outside.
std::optional<Quad> ClipQuad(const Quad& quad, const UiRect& clip);

// A UI element that draws in its rectangle: images, raw images and text. The canvas asks every
// graphic on an active object for its quads once per frame, in hierarchy order.
//
// Text plugs in here: a text component derives from Graphic and, in Populate, adds its glyph
// quads (laid out in `rect`, in canvas units) with the glyph atlas as texture.
class Graphic : public Component {
 public:
  Graphic() = default;
  glm::vec4 color{1.0f};
  // Multiplied into `color` when drawn: a control's state (pressed, disabled) tints its graphic
  // this way without losing the colour the content gave it.
  glm::vec4 tint{1.0f};
  bool enabled = true;
  // Whether the pointer can hit it: a hit target takes the UI's pointer events and blocks what
  // lies under it.
  bool raycast_target = true;
  // The material drawn with; null means the default UI material.
  std::shared_ptr<Material> material;

  virtual void Populate(UiDrawContext& context, const UiRect& rect) = 0;
  // The material drawn with.
  const Material& material_for_rendering() const;
  glm::vec4 drawn_color() const { return color * tint; }

 protected:
  Graphic(const Graphic& other) = default;
};

}  // namespace engine
