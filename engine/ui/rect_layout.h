#pragma once

#include <glm/vec2.hpp>

#include "engine/component.h"

namespace engine {

// A rectangle in canvas units, x to the right and y up.
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
};

// Where a UI element sits in its parent's rectangle: anchors as fractions of the parent, a
// position of its pivot relative to them, and size offsets added to the span of the anchors
// (zero size offsets with anchors 0 and 1 fill the parent).
class RectLayout : public Copyable<RectLayout, Component> {
 public:
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 anchored_position{0};
  glm::vec2 size_offset{100, 100};
  glm::vec2 pivot{0.5f};  // a fraction of the element's own rectangle

  // The element's rectangle inside its parent's.
  UiRect Place(const UiRect& parent) const;
};

}  // namespace engine
