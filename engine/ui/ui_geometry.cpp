#include "engine/ui/ui_geometry.h"

#include <vector>

#include "engine/device.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"

namespace engine {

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

}  // namespace engine
