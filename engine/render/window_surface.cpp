#include "engine/render/window_surface.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <optional>

#include "engine/input_feed.h"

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

namespace {

std::optional<Key> KeyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_AC_BACK:
      return Key::Escape;  // the back key of a phone
    case SDLK_HOME:
      return Key::Home;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::Shift;
    case SDLK_END:
      return Key::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

glm::vec2 WindowSurface::FromPoints(float x, float y) const {
  // Window points to drawable pixels, y from the bottom as the engine counts.
  int points_w = 0, points_h = 0;
  SDL_GetWindowSize(window_, &points_w, &points_h);
  const float scale = points_w > 0 ? static_cast<float>(width()) / points_w : 1.0f;
  return {x * scale, height() - y * scale};
}

bool WindowSurface::PumpEvents() {
  using Kind = InputEvent::Kind;
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        open = false;
        break;
      // The mouse SDL makes from touches is left out: the first finger is the pointer.
      case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)
          Deliver(
              InputEvent::Pointer(Kind::PointerMove, FromPoints(event.motion.x, event.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
          Deliver(InputEvent::Pointer(
              event.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp,
              FromPoints(event.button.x, event.button.y)));
        break;
      case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID) {
          const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          Deliver(InputEvent::ScrollBy({event.wheel.x * flip, event.wheel.y * flip}));
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (event.type == SDL_FINGERDOWN && !finger_) finger_ = event.tfinger.fingerId;
        if (!finger_ || *finger_ != event.tfinger.fingerId) break;
        int points_w = 0, points_h = 0;
        SDL_GetWindowSize(window_, &points_w, &points_h);
        const glm::vec2 at = FromPoints(event.tfinger.x * points_w, event.tfinger.y * points_h);
        const Kind kind = event.type == SDL_FINGERDOWN ? Kind::PointerDown
                          : event.type == SDL_FINGERUP ? Kind::PointerUp
                                                       : Kind::PointerMove;
        if (kind == Kind::PointerUp) finger_.reset();
        Deliver(InputEvent::Pointer(kind, at));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (event.key.repeat) break;
        if (const auto key = KeyOf(event.key.keysym.sym))
          Deliver(InputEvent::KeyChange(*key, event.type == SDL_KEYDOWN));
        break;
      case SDL_TEXTINPUT:
        Deliver(InputEvent::Typed(event.text.text));
        break;
      case SDL_TEXTEDITING:
        // SDL counts the cursor in characters, as Input does.
        Deliver(InputEvent::Composing(event.edit.text, event.edit.start));
        break;
      default:
        break;
    }
  }
  return open;
}

}  // namespace engine
