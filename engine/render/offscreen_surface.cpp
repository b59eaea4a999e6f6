/*
 * Opens a desktop OpenGL 3.3 core context through EGL without a window and gives it a colour and
 * depth-stencil framebuffer to draw into. The order is fixed: display, API, config, context,
 * making it current, then the GL objects, as each step builds on the earlier ones. Handles are
 * stored in the surface as they are obtained, so when a later step throws, the destructor releases
 * what exists so far.
 */
#include "engine/render/offscreen_surface.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

namespace engine {
namespace {

// eglGetError() reports on the latest EGL call of this thread and resets the error, so this must
// run directly after the call that failed.
std::string EglErrorText() {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string(" (EGL error ") + code + ")";
}

}  // namespace

std::unique_ptr<OffscreenSurface> OffscreenSurface::Create(int width, int height) {
  RequireGlLibraries(true);
  std::unique_ptr<OffscreenSurface> surface(new OffscreenSurface);
  surface->width_ = width;
  surface->height_ = height;
  // Asking without a display returns the client extensions, or null where EGL does not support
  // that query, which counts here as having no surfaceless platform.
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client_extensions ||
      std::string(client_extensions).find("EGL_MESA_platform_surfaceless") == std::string::npos)
    throw RenderUnavailable(
        "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0 "
        "and libgl1-mesa-dri)");
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    throw RenderUnavailable("EGL surfaceless display does not start" + EglErrorText() +
                            "; is libgl1-mesa-dri installed?");
  // Stored only once it is initialised; the destructor takes a null display to mean there is
  // nothing to release.
  surface->display_ = display;
  // EGL creates contexts for the bound API, which is OpenGL ES by default, so this must precede
  // eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API))
    throw RenderUnavailable("EGL offers no desktop OpenGL" + EglErrorText());
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // A failure here is not fatal: `configs` stays 0 and the context is then requested without a
  // config, which is enough when no EGL surface is ever drawn to.
  eglChooseConfig(display, config_attributes, &config, 1, &configs);
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                       3,
                                       EGL_CONTEXT_MINOR_VERSION,
                                       3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
  EGLContext context = eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR,
                                        EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT)
    throw RenderUnavailable("no OpenGL 3.3 core context on EGL" + EglErrorText());
  surface->context_ = context;
  // With no EGL surface attached there is no default framebuffer to draw into, which is why one is
  // built below.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    throw RenderUnavailable("the EGL context cannot be made current" + EglErrorText());

  glGenFramebuffers(1, &surface->framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer_);
  glGenRenderbuffers(1, &surface->color_);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->color_);
  glGenRenderbuffers(1, &surface->depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->depth_);
  // Depth and stencil share one renderbuffer of 24 + 8 bits, so it goes to the combined attachment
  // point.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            surface->depth_);
  // Sizes are not checked earlier: a width or height of 0 leaves an attachment without an image
  // and ends here. On success the framebuffer is still bound when the surface is returned.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw RenderUnavailable("the offscreen framebuffer of " + std::to_string(width) + "x" +
                            std::to_string(height) + " pixels is incomplete");
  return surface;
}

OffscreenSurface::~OffscreenSurface() {
  if (!display_) return;
  if (context_) {
    // GL deletions act on the current context, so they come before it is unbound. If the context
    // could not be made current, no framebuffer was generated and no GL call is made.
    if (framebuffer_) {
      glDeleteFramebuffers(1, &framebuffer_);
      glDeleteRenderbuffers(1, &color_);
      glDeleteRenderbuffers(1, &depth_);
    }
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  // The display stays initialised: terminating it unloads Mesa's driver, whose own allocations
  // (llvmpipe's compiled shaders) are then unreachable and read as leaks, and the next surface
  // of the process would load it again.
}

// The screen here is the surface's own framebuffer; binding 0 would select a default framebuffer
// that this context lacks.
void OffscreenSurface::BindScreen() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

}  // namespace engine
