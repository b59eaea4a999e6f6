#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace engine {

class Camera;

// The root of a UI tree. A screen-space overlay canvas covers the whole screen and draws over
// every camera; a camera-space canvas is drawn by its camera on a plane `plane_distance` in
// front of it, filling the camera's view (an overlay when it has no camera). The canvas's
// rectangle is the screen in canvas units (the screen divided by the scaler's factor, when the
// object has a CanvasScaler). Elements draw in hierarchy order: later siblings on top.
class Canvas : public Copyable<Canvas, Component> {
 public:
  enum class Mode { ScreenOverlay, CameraSpace };
  Mode mode = Mode::ScreenOverlay;
  Ref<Camera> camera;
  float plane_distance = 100;
  int sorting_order = 0;  // overlay canvases draw from the lowest order up
};

}  // namespace engine
