#pragma once

#include <glm/mat3x3.hpp>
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

// How an element's transform moves what its layout placed, as a map of canvas units about the
// element's `pivot` (canvas units): the local position offsets it, the local rotation and scale
// turn and stretch it, seen straight on (a turn about y narrows it). Identity for an untouched
// transform. The renderer draws and the event system hits elements and their children this way.
glm::mat3 ElementPlacement(const Transform& element, glm::vec2 pivot);
// The pivot of an element laid out in `rect`: its layout's pivot, or the centre without one.
glm::vec2 PivotIn(const Transform& element, const UiRect& rect);

// The placement of `element` on a screen of `screen` pixels, or nothing when it is not inside a
// canvas.
std::optional<CanvasPlacement> PlaceInCanvas(const Transform& element, glm::vec2 screen);
// The same on the device's screen.
std::optional<CanvasPlacement> PlaceOnScreen(const Transform& element);

// Where a screen position falls along one axis (0: x, 1: y) of an element's rectangle on the
// device's screen, as the bars of sliders and scroll bars map the pointer: canvas units from the
// rectangle's lower edge, and the rectangle's length. Nothing when it is not inside a canvas.
struct AxisPosition {
  float along = 0;
  float length = 0;
};
std::optional<AxisPosition> PositionAlong(const Transform& element, glm::vec2 screen, int axis);

}  // namespace engine
