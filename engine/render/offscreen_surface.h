#pragma once

#include <memory>

#include "engine/render/render_surface.h"

namespace engine {

// An OpenGL 3.3 core context without any window or display: EGL on Mesa's surfaceless platform
// (llvmpipe where there is no GPU). The screen is a framebuffer of a fixed size.
class OffscreenSurface : public RenderSurface {
 public:
  // Throws RenderUnavailable naming what is missing (the EGL or GL library, the surfaceless
  // platform, an OpenGL 3.3 core context).
  static std::unique_ptr<OffscreenSurface> Create(int width, int height);
  ~OffscreenSurface() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  void BindScreen() override;
  void Present() override {}

 private:
  OffscreenSurface() = default;

  int width_ = 0;
  int height_ = 0;
  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned framebuffer_ = 0;
  unsigned color_ = 0;
  unsigned depth_ = 0;
};

}  // namespace engine
