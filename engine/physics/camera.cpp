/*
 * Turns screen points into world rays and keeps the shared list of enabled cameras. OnEnable and
 * OnDisable maintain that list, and AllCameras sorts a copy of it. ScreenPointToRay maps a pixel
 * through the camera's pixel rectangle before it builds an orthographic or a perspective ray.
 */
#include "engine/physics/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/device.h"
#include "engine/physics/pointer_events.h"
#include "engine/transform.h"

namespace engine {
namespace {

std::vector<Camera*>& EnabledCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

ViewportRect Camera::pixel_rect() const {
  const float width = static_cast<float>(Device::Get().screen_width());
  const float height = static_cast<float>(Device::Get().screen_height());
  return {viewport.x * width, viewport.y * height, viewport.width * width,
          viewport.height * height};
}

bool Camera::ContainsScreenPoint(glm::vec2 screen) const {
  const ViewportRect r = pixel_rect();
  // The right and top edges are excluded, so a point on the edge shared by two adjoining viewports
  // belongs to one of them.
  return screen.x >= r.x && screen.x < r.x + r.width && screen.y >= r.y &&
         screen.y < r.y + r.height;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
  const ViewportRect r = pixel_rect();
  const float aspect = r.height > 0 ? r.width / r.height : 1.0f;
  // The point in the viewport, from -1 to 1 on both axes.
  const glm::vec2 ndc(r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0,
                      r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0);
  const Transform& t = transform();
  const glm::quat rotation = t.rotation();
  Ray ray;
  if (orthographic) {
    const glm::vec3 local(ndc.x * orthographic_size * aspect, ndc.y * orthographic_size, near_clip);
    ray.origin = t.position() + rotation * local;
    ray.direction = rotation * glm::vec3(0, 0, 1);
    ray.length = far_clip - near_clip;
  } else {
    const float half_height = std::tan(glm::radians(field_of_view) * 0.5f);
    const glm::vec3 local(ndc.x * half_height * aspect, ndc.y * half_height, 1.0f);
    ray.origin = t.position() + rotation * (local * near_clip);
    ray.direction = glm::normalize(rotation * local);
    // local has a z of 1, so its length is the distance travelled per unit of depth. For local (1,
    // 0, 1) that is about 1.414; without the factor, slanted rays would stop short of the far
    // plane.
    ray.length = (far_clip - near_clip) * glm::length(local);
  }
  return ray;
}

std::vector<Camera*> Camera::AllCameras() {
  // Sorting a copy leaves the list in enable order, which the stable sort relies on for equal
  // depths.
  auto cameras = EnabledCameras();
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth > b->depth; });
  return cameras;
}

void Camera::OnEnable() {
  EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
  std::erase(EnabledCameras(), this);
}

}  // namespace engine
