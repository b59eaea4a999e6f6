/*
 * Blends the width and height ratios of screen to reference as logarithms, or answers 1 when any
 * of the four sizes is not positive.
 */
#include "engine/ui/canvas_scaler.h"

#include <cmath>

namespace engine {

float CanvasScaler::ScaleFactor(glm::vec2 screen) const {
  if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1.0f;
  const float by_width = std::log2(screen.x / reference_resolution.x);
  const float by_height = std::log2(screen.y / reference_resolution.y);
  return std::exp2(by_width + (by_height - by_width) * match);
}

}  // namespace engine
