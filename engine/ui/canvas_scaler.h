#pragma once

#include <glm/vec2.hpp>

#include "engine/component.h"

namespace engine {

// Scales a canvas to the screen from a reference resolution: the canvas keeps the reference
// width (match 0), the reference height (match 1) or a blend of the two.
class CanvasScaler : public Copyable<CanvasScaler, Component> {
 public:
  glm::vec2 reference_resolution{800, 600};
  float match = 0;
};

}  // namespace engine
