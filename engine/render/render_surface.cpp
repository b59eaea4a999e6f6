/*
 * Checks that the GL libraries can be loaded, and reads the screen framebuffer back as a top-down
 * image. ReadScreen works for each kind of surface because it relies only on the virtual size and
 * BindScreen.
 */
#include "engine/render/render_surface.h"

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace engine {
namespace {

bool CanOpen(const char* library) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

void RequireGlLibraries(bool need_egl) {
  if (need_egl && !CanOpen("libEGL.so.1"))
    throw RenderUnavailable("no EGL library (libEGL.so.1; install libegl1 and libegl-mesa0)");
  if (!CanOpen("libOpenGL.so.0") && !CanOpen("libGL.so.1"))
    throw RenderUnavailable("no OpenGL library (libOpenGL.so.0 or libGL.so.1; install libgl1)");
}

Pixels RenderSurface::ReadScreen() {
  Pixels pixels{width(), height(), {}};
  pixels.rgba.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 4);
  // The read takes whatever framebuffer is bound, which may be a render texture after a camera has
  // drawn.
  BindScreen();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
  // GL reads from the bottom row up; images are stored from the top.
  const std::size_t row = static_cast<std::size_t>(pixels.width) * 4;
  // Swapping stops at the middle: with 5 rows, 0 trades with 4 and 1 with 3, while row 2 stays.
  for (int y = 0; y < pixels.height / 2; ++y)
    std::swap_ranges(pixels.rgba.begin() + y * row, pixels.rgba.begin() + (y + 1) * row,
                     pixels.rgba.begin() + (pixels.height - 1 - y) * row);
  return pixels;
}

}  // namespace engine
