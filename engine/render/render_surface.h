#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Thrown when a GL context cannot be had: no GL library, no display, no OpenGL 3.3. The text
// names what is missing.
class RenderUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws RenderUnavailable when a shared library that GL drawing needs cannot be opened, before
// anything calls into it (the loader would abort the process instead).
void RequireGlLibraries(bool need_egl = false);

// A frame's RGBA pixels, 8 bits per channel, rows from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // The pixel at (x, y) counted from the top-left corner.
  const std::uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Where frames are drawn: a GL context made current on the main thread, and the framebuffer
// that stands for the screen. The window and the offscreen image are its two kinds.
class RenderSurface {
 public:
  virtual ~RenderSurface() = default;

  // The screen's size in pixels (for a window: the drawable size, which high-DPI screens make
  // larger than the window's size in points).
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Binds the framebuffer that stands for the screen.
  virtual void BindScreen() = 0;
  // Shows the finished frame (a window swaps its buffers; offscreen does nothing).
  virtual void Present() = 0;
  // Handles the window's events; false once the user asked to close it.
  virtual bool PumpEvents() { return true; }

  // What the screen framebuffer holds now.
  Pixels ReadScreen();
};

}  // namespace engine
