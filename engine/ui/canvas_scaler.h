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

  // Screen pixels per canvas unit on a screen of that size (blended in powers of two, so a
  // match of 0.5 between a doubled width and an unchanged height scales by the square root).
  float ScaleFactor(glm::vec2 screen) const;
};

}  // namespace engine
