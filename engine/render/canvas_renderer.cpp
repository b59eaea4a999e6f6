#include "engine/render/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/physics/camera.h"
#include "engine/render/gl_device.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_geometry.h"
#include "engine/world.h"

namespace engine {
namespace {

// Walks depth first, so canvases come out in hierarchy order. An inactive object hides everything
// below it.
void FindCanvases(Transform& node, std::vector<Canvas*>& found) {
  SceneObject& object = *node.scene_object();
  if (!object.active_self()) return;
  if (auto* canvas = object.GetComponent<Canvas>()) {
    found.push_back(canvas);
    return;  // a canvas inside a canvas is part of its tree
  }
  for (Transform* child : node.children()) FindCanvases(*child, found);
}

// A canvas set to a camera but without one is drawn as an overlay, so it still appears.
bool DrawnAsOverlay(const Canvas& canvas) {
  return canvas.mode == Canvas::Mode::ScreenOverlay || !canvas.camera;
}

}  // namespace

std::vector<Canvas*> CanvasRenderer::RootCanvases() {
  std::vector<Canvas*> canvases;
  for (Transform* root : World::Get().root_transforms()) FindCanvases(*root, canvases);
  return canvases;
}

float CanvasRenderer::Collect(Canvas& canvas, int width, int height) {
  const glm::vec2 screen(width, height);
  const auto* scaler = canvas.scene_object()->GetComponent<CanvasScaler>();
  const float scale = scaler ? scaler->ScaleFactor(screen) : 1.0f;
  list_.Clear();
  const UiRect whole{{0, 0}, screen / scale};
  // The canvas's own graphics and children; its own rect layout does not move it.
  Transform& root = canvas.transform();
  UiDrawContext context(list_, scale);
  for (auto& component : root.scene_object()->components())
    if (auto* graphic = dynamic_cast<Graphic*>(component.get()); graphic && graphic->enabled)
      graphic->Populate(context, whole);
  for (Transform* child : root.children())
    CollectTree(*child, whole, scale, glm::mat3(1.0f), std::nullopt);
  return scale;
}

void CanvasRenderer::CollectTree(Transform& node, const UiRect& parent, float scale_factor,
                                 const glm::mat3& parent_placement,
                                 const std::optional<UiRect>& clip) {
  SceneObject& object = *node.scene_object();
  if (!object.active_self()) return;
  const auto* layout = object.GetComponent<RectLayout>();
  const UiRect rect = layout ? layout->Place(parent) : parent;
  const glm::mat3 placement = parent_placement * ElementPlacement(node, PivotIn(node, rect));
  UiDrawContext context(list_, scale_factor, placement, clip);
  for (auto& component : object.components())
    if (auto* graphic = dynamic_cast<Graphic*>(component.get()); graphic && graphic->enabled)
      graphic->Populate(context, rect);
  // A mask clips the children to its rectangle as placed on the canvas (the box around it when
  // turned) and to the masks around it.
  std::optional<UiRect> child_clip = clip;
  if (const auto* mask = object.GetComponent<RectMask>(); mask && mask->enabled) {
    glm::vec2 min(std::numeric_limits<float>::max()), max(std::numeric_limits<float>::lowest());
    for (const glm::vec2 corner : {rect.min, rect.max, glm::vec2(rect.min.x, rect.max.y),
                                   glm::vec2(rect.max.x, rect.min.y)}) {
      const glm::vec2 at(placement * glm::vec3(corner, 1.0f));
      min = glm::min(min, at);
      max = glm::max(max, at);
    }
    child_clip =
        clip ? UiRect{glm::max(clip->min, min), glm::min(clip->max, max)} : UiRect{min, max};
  }
  for (Transform* child : node.children())
    CollectTree(*child, rect, scale_factor, placement, child_clip);
}

void CanvasRenderer::DrawOverlays(GlDevice& device, int width, int height) {
  auto canvases = RootCanvases();
  std::erase_if(canvases, [](const Canvas* c) { return !DrawnAsOverlay(*c); });
  // Lower sorting orders are drawn first, so higher ones land on top; the stable sort keeps
  // hierarchy order among equals.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sorting_order < b->sorting_order;
  });
  // One unit per pixel with the origin at the bottom left and y pointing up.
  const glm::mat4 projection = glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
  for (Canvas* canvas : canvases) {
    const float scale = Collect(*canvas, width, height);
    device.Draw(list_, projection * glm::scale(glm::mat4(1.0f), glm::vec3(scale, scale, 1)));
  }
}

void CanvasRenderer::DrawForCamera(GlDevice& device, const Camera& camera,
                                   const glm::mat4& view_projection, int width, int height) {
  for (Canvas* canvas : RootCanvases()) {
    if (DrawnAsOverlay(*canvas) || canvas->camera.get() != &camera) continue;
    const float scale = Collect(*canvas, width, height);
    // The plane fills the camera's view at its distance: world units per screen pixel.
    const float d = canvas->plane_distance;
    // The height of the view at distance d. An orthographic view has the same height at any
    // distance; a perspective one grows with it: at d = 10 and a 60 degree field of view it is 2 *
    // 10 * tan(30) = 11.55.
    const float world_height = camera.orthographic
                                   ? 2 * camera.orthographic_size
                                   : 2 * d * std::tan(glm::radians(camera.field_of_view) * 0.5f);
    // An orthographic size of 5 on 1000 pixels gives 10 / 1000 = 0.01 world units per pixel. The
    // fallback avoids dividing by a zero height.
    const float per_pixel = height > 0 ? world_height / height : 1.0f;
    const Transform& t = camera.transform();
    // Read from the last factor to the first: canvas units become pixels, the middle of the screen
    // moves to the origin, pixels become world units, the plane moves d along the camera's z axis,
    // and the camera's rotation and position place it in the world. Centering uses pixel sizes, so
    // it must come between the two scalings.
    const glm::mat4 plane =
        glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()) *
        glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, d)) *
        glm::scale(glm::mat4(1.0f), glm::vec3(per_pixel, per_pixel, 1)) *
        glm::translate(glm::mat4(1.0f), glm::vec3(-width / 2.0f, -height / 2.0f, 0)) *
        glm::scale(glm::mat4(1.0f), glm::vec3(scale, scale, 1));
    device.Draw(list_, view_projection * plane);
  }
}

}  // namespace engine
