#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <optional>
#include <vector>

#include "engine/render/draw_list.h"

namespace engine {

class Camera;
class Canvas;
class GlDevice;
class Transform;
struct UiRect;

// Draws canvases: lays out each canvas's tree of rect layouts (an element without one takes
// its parent's rectangle) and has every graphic on an active object add its quads, depth
// first in sibling order, so later siblings draw on top.
class CanvasRenderer {
 public:
  // Canvases at the root of their UI tree, on active objects, with their mode and camera.
  static std::vector<Canvas*> RootCanvases();

  // Draws the overlay canvases (and camera-space ones without a camera) over a screen of
  // `width` x `height` pixels, from the lowest sorting order up.
  void DrawOverlays(GlDevice& device, int width, int height);
  // Draws the camera-space canvases of `camera`, whose viewport is `width` x `height` pixels.
  void DrawForCamera(GlDevice& device, const Camera& camera, const glm::mat4& view_projection,
                     int width, int height);

 private:
  // Collects the canvas's quads in canvas units; returns the scale factor.
  float Collect(Canvas& canvas, int width, int height);
  void CollectTree(Transform& node, const UiRect& parent, float scale_factor,
                   const glm::mat3& placement, const std::optional<UiRect>& clip);

  DrawList list_;
};

}  // namespace engine
