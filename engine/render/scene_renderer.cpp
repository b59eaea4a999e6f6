#include "engine/render/scene_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_texture.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

struct PixelBox {
  int x, y, width, height;
};

// The viewport in whole pixels. It may reach past the screen (a shaken camera moves its
// rectangle): the picture moves with it and the part outside is cut off, never squeezed.
PixelBox ViewportPixels(const ViewportRect& rect, int width, int height) {
  // Edges are rounded rather than sizes, so neighbouring viewports leave no gap. On 101 pixels, a
  // left half covers 0 to 51 and a right half starts at 51 with width 50.
  const int x0 = static_cast<int>(std::lround(rect.x * width));
  const int y0 = static_cast<int>(std::lround(rect.y * height));
  const int x1 = static_cast<int>(std::lround((rect.x + rect.width) * width));
  const int y1 = static_cast<int>(std::lround((rect.y + rect.height) * height));
  return {x0, y0, x1 - x0, y1 - y0};
}

// Clamping both edges gives a box outside the screen zero size. On a width of 80, x -10 with width
// 100 becomes 0 to 80, and x 100 with width 50 becomes empty at 80.
PixelBox OnScreen(const PixelBox& box, int width, int height) {
  const int x0 = std::clamp(box.x, 0, width), y0 = std::clamp(box.y, 0, height);
  const int x1 = std::clamp(box.x + box.width, 0, width);
  const int y1 = std::clamp(box.y + box.height, 0, height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

SceneRenderer::SceneRenderer(RenderSurface& surface) : surface_(surface) {}

ViewInfo SceneRenderer::CameraView(const Camera& camera, int width, int height) {
  const PixelBox box = ViewportPixels(camera.viewport, width, height);
  // The aspect comes from the unclipped box, so a viewport partly off screen keeps its
  // proportions. A box without height falls back to 1 instead of dividing by zero.
  const float aspect = box.height > 0 ? static_cast<float>(box.width) / box.height : 1.0f;
  const Transform& t = camera.transform();
  ViewInfo view;
  view.position = t.position();
  view.forward = t.rotation() * glm::vec3(0, 0, 1);
  // Only position and rotation enter the matrix, so scaling the camera's object does not change
  // the view.
  view.view =
      glm::inverse(glm::translate(glm::mat4(1.0f), view.position) * glm::mat4_cast(t.rotation()));
  // The camera looks along its +Z with +Y up: a left-handed view.
  if (camera.orthographic) {
    // The orthographic size is half the visible height: size 5 at aspect 2 shows 20 by 10 units.
    const float h = camera.orthographic_size;
    view.projection =
        glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, camera.near_clip, camera.far_clip);
  } else {
    view.projection = glm::perspectiveLH_NO(glm::radians(camera.field_of_view), aspect,
                                            camera.near_clip, camera.far_clip);
  }
  view.view_projection = view.projection * view.view;
  view.culling_mask = camera.culling_mask;
  return view;
}

void SceneRenderer::RenderFrame() {
  device_.ResetStats();
  const int width = surface_.width();
  const int height = surface_.height();
  surface_.BindScreen();
  // glClear obeys the scissor box and the depth mask, so both are reset first; otherwise parts of
  // the last frame could remain.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  // What no camera's viewport covers stays black.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  auto cameras = Camera::AllCameras();
  // AllCameras lists the front camera first; the back one draws first.
  std::reverse(cameras.begin(), cameras.end());
  for (Camera* camera : cameras) RenderCamera(*camera, width, height);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  canvases_.DrawOverlays(device_, width, height);
  RenderTexturePool::Get().EndFrame();
  draw_calls_ = device_.draw_calls();
}

void SceneRenderer::RenderCamera(Camera& camera, int screen_width, int screen_height) {
  auto* target = dynamic_cast<RenderTexture*>(camera.target_texture.get());
  const int width = target ? target->width() : screen_width;
  const int height = target ? target->height() : screen_height;
  const PixelBox box = ViewportPixels(camera.viewport, width, height);
  const PixelBox visible = OnScreen(box, width, height);
  if (visible.width <= 0 || visible.height <= 0) return;
  auto bind_target = [&] {
    if (target)
      device_.BindRenderTexture(*target);
    else
      surface_.BindScreen();
    glViewport(box.x, box.y, box.width, box.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(visible.x, visible.y, visible.width, visible.height);
  };
  std::vector<ImageEffect*> effects;
  for (ImageEffect* effect : camera.scene_object()->GetComponents<ImageEffect>())
    if (effect->active_and_enabled()) effects.push_back(effect);
  // With image effects the camera draws into a picture of its viewport's size first.
  auto& pool = RenderTexturePool::Get();
  std::shared_ptr<RenderTexture> picture;
  auto bind_whole = [&](const RenderTexture& texture) {
    device_.BindRenderTexture(texture);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, texture.width(), texture.height());
  };
  if (effects.empty()) {
    bind_target();
  } else {
    picture = pool.Take(box.width, box.height);
    bind_whole(*picture);
  }
  glDepthMask(GL_TRUE);
  if (camera.clear_flags == ClearFlags::SolidColor) {
    const glm::vec4& c = camera.background_color;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (camera.clear_flags == ClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  const ViewInfo view = CameraView(camera, width, height);
  list_.Clear();
  for (Drawable* drawable : Drawable::All())
    if (drawable->VisibleTo(view.culling_mask)) drawable->Collect(list_, view);
  list_.Sort();
  device_.Draw(list_, view.view_projection);
  canvases_.DrawForCamera(device_, camera, view.view_projection, box.width, box.height);
  if (effects.empty()) return;
  ImageEffectContext context(device_, [&](const RenderTexture* destination) {
    if (destination)
      bind_whole(*destination);
    else
      bind_target();
  });
  for (size_t i = 0; i < effects.size(); ++i) {
    const bool last = i + 1 == effects.size();
    std::shared_ptr<RenderTexture> result = last ? nullptr : pool.Take(box.width, box.height);
    effects[i]->OnRenderImage(context, *picture, result.get());
    pool.Release(picture);
    picture = std::move(result);
  }
}

}  // namespace engine
