#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/physics/geometry.h"

namespace engine {

class Camera;
class ColliderBase;
class Collider;
class Collider2D;
template <class ColliderType>
class ContactTracker;

struct RaycastHit {
  ColliderBase* collider = nullptr;
  float distance = 0;
  glm::vec3 point{0.0f};
};

// The physics of the scene: the enabled colliders of both dimensions, their contact pass once per
// fixed step, and ray casts.
class Physics {
 public:
  static Physics& Get();
  ~Physics();

  // Runs the contact pass of the current fixed step; further calls in the same step do nothing.
  // Every enabled collider calls it from its fixed-step hook, so the pass runs whenever there is
  // a collider to take part in it.
  void RunFixedStep();

  // Every collider the ray enters, 3D and 2D alike, nearest first (equal distances in the order
  // the colliders were enabled, 3D before 2D), on the layers in `layer_mask`.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, int layer_mask = ~0) const;
  // The colliders under a screen point as seen through a camera, nearest first; none when the
  // point lies outside the camera's viewport.
  std::vector<RaycastHit> RaycastFromScreen(const Camera& camera, glm::vec2 screen) const;

  // Colliders join while enabled on an active object.
  void Add(Collider* collider);
  void Remove(Collider* collider);
  void Add(Collider2D* collider);
  void Remove(Collider2D* collider);

 private:
  Physics();
  std::unique_ptr<ContactTracker<Collider>> contacts_3d_;
  std::unique_ptr<ContactTracker<Collider2D>> contacts_2d_;
  double last_fixed_time_ = -1;
};

}  // namespace engine
