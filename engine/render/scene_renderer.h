#pragma once

#include <memory>

#include "engine/render/canvas_renderer.h"
#include "engine/render/draw_list.h"
#include "engine/render/drawable.h"
#include "engine/render/gl_device.h"
#include "engine/render/render_surface.h"

namespace engine {

class Camera;

// Draws a frame of the running scene on a surface. Cameras draw from the lowest depth to the
// highest, each into its viewport rectangle (fractions of the screen, rounded to whole pixels):
// it clears as its flags say, then draws what its culling mask sees, ordered by DrawOrder and
// batched; then the canvases it renders. Screen-space overlay canvases draw last, over every
// camera. What no viewport covers is black.
class SceneRenderer {
 public:
  // The surface's context must be current; the renderer's GL objects live in it.
  explicit SceneRenderer(RenderSurface& surface);

  void RenderFrame();

  RenderSurface& surface() { return surface_; }
  GlDevice& device() { return device_; }
  // Draw calls of the last frame.
  int draw_calls() const { return draw_calls_; }

  // The view a camera looks through on a target of `width` x `height` pixels.
  static ViewInfo CameraView(const Camera& camera, int width, int height);

 private:
  void RenderCamera(Camera& camera, int screen_width, int screen_height);

  RenderSurface& surface_;
  GlDevice device_;
  DrawList list_;
  CanvasRenderer canvases_;
  int draw_calls_ = 0;
};

}  // namespace engine
