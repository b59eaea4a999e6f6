#pragma once

#include <glm/vec2.hpp>

#include "engine/component.h"

namespace engine {

// Where a UI element sits in its parent's rectangle: anchors as fractions of the parent, a
// position relative to them, and size offsets added to the span of the anchors (zero size
// offsets with anchors 0 and 1 fill the parent).
class RectLayout : public Copyable<RectLayout, Component> {
 public:
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 anchored_position{0};
  glm::vec2 size_offset{100, 100};
};

}  // namespace engine
