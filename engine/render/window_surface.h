#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/render_surface.h"

struct SDL_Window;

namespace engine {

// A desktop window on SDL2 with an OpenGL 3.3 core context: resizable, high-DPI aware (the
// screen is the drawable's size in pixels, which may be larger than the window's size in
// points) and synchronised to the display's refresh where the driver allows. Mouse, touch (the
// first finger is the pointer), keys, text and input-method composition go to Input through
// Deliver (input_feed.h).
class WindowSurface : public RenderSurface {
 public:
  // Throws RenderUnavailable naming what is missing (no display, no OpenGL 3.3 core).
  static std::unique_ptr<WindowSurface> Create(const std::string& title, int width, int height);
  ~WindowSurface() override;

  int width() const override;
  int height() const override;
  void BindScreen() override;
  void Present() override;
  bool PumpEvents() override;

 private:
  WindowSurface() = default;
  // A position in window points (y down) as screen pixels (y up).
  glm::vec2 FromPoints(float x, float y) const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::optional<int64_t> finger_;  // the finger that is the pointer while it is down
};

}  // namespace engine
