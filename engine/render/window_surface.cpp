/*
 * Opens an SDL window with its OpenGL context and passes the window's events to Input. Create
 * either returns a surface whose context has been made current or throws. BindScreen selects the
 * window's own framebuffer for drawing, Present swaps it onto the display, and PumpEvents empties
 * the event queue and returns false if a quit event was in it.
 */
#include "engine/render/window_surface.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/input.h"

namespace engine {

std::unique_ptr<WindowSurface> WindowSurface::Create(const std::string& title, int width,
                                                     int height) {
  RequireGlLibraries();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw RenderUnavailable(std::string("no display for a window (") + SDL_GetError() + ")");
  // Made only after the video subsystem has started, so the destructor's SDL_QuitSubSystem matches
  // it even when a later step throws.
  std::unique_ptr<WindowSurface> surface(new WindowSurface);
  // SDL uses these when it creates the window and context, so they must be set first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  surface->window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!surface->window_)
    throw RenderUnavailable(std::string("no OpenGL window (") + SDL_GetError() + ")");
  surface->context_ = SDL_GL_CreateContext(surface->window_);
  if (!surface->context_)
    throw RenderUnavailable(std::string("no OpenGL 3.3 core context for the window (") +
                            SDL_GetError() + ")");
  SDL_GL_MakeCurrent(surface->window_, surface->context_);
  SDL_GL_SetSwapInterval(1);  // vsync where the driver offers it
  return surface;
}

WindowSurface::~WindowSurface() {
  // The context goes before its window. Either may be null when Create failed partway.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int WindowSurface::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int WindowSurface::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void WindowSurface::BindScreen() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void WindowSurface::Present() {
  SDL_GL_SwapWindow(window_);
}

bool WindowSurface::PumpEvents() {
  auto& input = Input::Get();
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        // The loop goes on, so events queued behind the quit still reach Input.
        open = false;
        break;
      case SDL_MOUSEMOTION: {
        // Window points to drawable pixels, y from the bottom as the engine counts.
        int points_w = 0, points_h = 0;
        SDL_GetWindowSize(window_, &points_w, &points_h);
        // An 800-point window with 1600 pixels gives 2, so a pointer at (100, 50) in a drawable
        // 1200 high becomes (200, 1100). The horizontal ratio serves both axes.
        const float scale = points_w > 0 ? static_cast<float>(width()) / points_w : 1.0f;
        input.SetPointerPosition({event.motion.x * scale, height() - event.motion.y * scale});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
          input.SetPointerButton(event.type == SDL_MOUSEBUTTONDOWN);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_ESCAPE)
          input.SetKey(Key::Escape, event.type == SDL_KEYDOWN);
        else if (event.key.keysym.sym == SDLK_HOME)
          input.SetKey(Key::Home, event.type == SDL_KEYDOWN);
        break;
      default:
        break;
    }
  }
  return open;
}

}  // namespace engine
