#include "engine/ui/ui_geometry.h"

#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/device.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"

namespace engine {

glm::mat3 ElementPlacement(const Transform& element, glm::vec2 pivot) {
  const glm::vec3& offset = element.local_position();
  const glm::vec3& scale = element.local_scale();
  if (offset == glm::vec3(0.0f) && scale == glm::vec3(1.0f) &&
      element.local_rotation() == glm::quat(1, 0, 0, 0))
    return glm::mat3(1.0f);
  const glm::mat3 turn = glm::mat3_cast(element.local_rotation());
  glm::mat3 linear(1.0f);
  linear[0] = glm::vec3(glm::vec2(turn[0]) * scale.x, 0.0f);
  linear[1] = glm::vec3(glm::vec2(turn[1]) * scale.y, 0.0f);
  glm::mat3 to_pivot(1.0f), back(1.0f);
  to_pivot[2] = glm::vec3(pivot + glm::vec2(offset), 1.0f);
  back[2] = glm::vec3(-pivot, 1.0f);
  return to_pivot * linear * back;
}

glm::vec2 PivotIn(const Transform& element, const UiRect& rect) {
  const auto* layout = element.scene_object()->GetComponent<RectLayout>();
  return rect.min + (layout ? layout->pivot : glm::vec2(0.5f)) * rect.size();
}

std::optional<CanvasPlacement> PlaceInCanvas(const Transform& element, glm::vec2 screen) {
  // The chain from the element up to the root canvas of its tree (a canvas inside a canvas is
  // part of the outer one's tree, as the renderer draws it).
  std::vector<const Transform*> chain;
  const Transform* canvas = nullptr;
  for (const Transform* at = &element; at; at = at->parent()) {
    if (at->scene_object()->GetComponent<Canvas>()) canvas = at;
    chain.push_back(at);
  }
  if (!canvas) return std::nullopt;
  const auto* scaler = canvas->scene_object()->GetComponent<CanvasScaler>();
  CanvasPlacement placement;
  placement.scale_factor = scaler ? scaler->ScaleFactor(screen) : 1.0f;
  placement.rect = {{0, 0}, screen / placement.scale_factor};
  // Down from the canvas, whose own layout does not move it.
  bool below_canvas = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (*it == canvas) {
      below_canvas = true;
      continue;
    }
    if (!below_canvas) continue;
    if (const auto* layout = (*it)->scene_object()->GetComponent<RectLayout>())
      placement.rect = layout->Place(placement.rect);
  }
  return placement;
}

std::optional<CanvasPlacement> PlaceOnScreen(const Transform& element) {
  const Device& device = Device::Get();
  return PlaceInCanvas(element, glm::vec2(device.screen_width(), device.screen_height()));
}

std::optional<AxisPosition> PositionAlong(const Transform& element, glm::vec2 screen, int axis) {
  const auto placement = PlaceOnScreen(element);
  if (!placement) return std::nullopt;
  return AxisPosition{placement->ToCanvas(screen)[axis] - placement->rect.min[axis],
                      placement->rect.size()[axis]};
}

}  // namespace engine
