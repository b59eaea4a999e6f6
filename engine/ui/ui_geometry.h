#pragma once

#include <glm/vec2.hpp>
#include <optional>

#include "engine/ui/rect_layout.h"

namespace engine {

class Transform;

// Where a UI element is on the screen: its rectangle in its canvas's units and the canvas's
// scale (screen pixels per unit), laid out the way the canvas renderer lays it out.
struct CanvasPlacement {
  UiRect rect;
  float scale_factor = 1;

  // A screen position (pixels from the bottom-left) in canvas units.
  glm::vec2 ToCanvas(glm::vec2 screen) const { return screen / scale_factor; }
};

// The placement of `element` on a screen of `screen` pixels, or nothing when it is not inside a
// canvas.
std::optional<CanvasPlacement> PlaceInCanvas(const Transform& element, glm::vec2 screen);
// The same on the device's screen.
std::optional<CanvasPlacement> PlaceOnScreen(const Transform& element);

}  // namespace engine
