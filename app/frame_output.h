#pragma once

#include <memory>
#include <string>

#include "app/options.h"

namespace engine {
class RenderSurface;
class SceneRenderer;
}  // namespace engine

namespace app {

// What the player draws on: a window or an offscreen image, with the screenshots the options
// ask for. Created only when the options draw, so the plain headless player needs no GL.
class FrameOutput {
 public:
  // Throws engine::RenderUnavailable naming what is missing.
  explicit FrameOutput(const PlayerOptions& options);
  ~FrameOutput();

  // Draws the frame that just ran; writes it when it is one of the every-N-th screenshots.
  // False once the window was closed.
  bool DrawFrame(long frame_number);
  // Writes the last frame to the --screenshot file (drawn again, as a window's shown buffer
  // cannot be read back). Returns false, after logging why, when the file cannot be written.
  bool Finish();

 private:
  const PlayerOptions& options_;
  std::unique_ptr<engine::RenderSurface> surface_;
  std::unique_ptr<engine::SceneRenderer> renderer_;
};

}  // namespace app
