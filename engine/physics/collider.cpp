/*
 * Turns a collider's local measurements into world shapes and finds the body it belongs to.
 * WorldShape reads the transform on each call, so nothing has to be updated when an object moves.
 * Raycast tests that same shape, and enabling or disabling a collider adds it to or removes it
 * from Physics.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics.h"
#include "engine/scene_object.h"

namespace engine {
namespace {

// Climbs from the object itself to the root, so its own body wins over a parent's; null when there
// is none.
template <class Body>
Body* NearestBody(const Transform& transform) {
  for (const Transform* t = &transform; t; t = t->parent())
    if (auto* body = t->scene_object()->GetComponent<Body>()) return body;
  return nullptr;
}

glm::vec3 WorldPoint(const Transform& transform, const glm::vec3& local) {
  return glm::vec3(transform.local_to_world() * glm::vec4(local, 1.0f));
}

float LargestAxis(const glm::vec3& scale) {
  return std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
}

// The object's x axis as it shows in the XY plane.
glm::vec2 PlanarAxis(const Transform& transform) {
  const glm::vec3 x = transform.rotation() * glm::vec3(1, 0, 0);
  const glm::vec2 planar(x.x, x.y);
  const float length = glm::length(planar);
  // An object turned 90 degrees about Y has its x axis along Z, leaving almost nothing in the
  // plane; the fallback avoids dividing by that near-zero length.
  return length > 1e-6f ? planar / length : glm::vec2(1, 0);
}

}  // namespace

Rigidbody* Collider::attached_body() const {
  return NearestBody<Rigidbody>(transform());
}

std::optional<float> Collider::Raycast(const Ray& ray) const {
  return Intersect(ray, WorldShape());
}

void Collider::OnEnable() {
  Physics::Get().Add(this);
}

void Collider::OnDisable() {
  Physics::Get().Remove(this);
}

Rigidbody2D* Collider2D::attached_body() const {
  return NearestBody<Rigidbody2D>(transform());
}

std::optional<float> Collider2D::Raycast(const Ray& ray) const {
  return Intersect(ray, WorldShape(), transform().position().z);
}

void Collider2D::OnEnable() {
  Physics::Get().Add(this);
}

void Collider2D::OnDisable() {
  Physics::Get().Remove(this);
}

Shape3 BoxCollider::WorldShape() const {
  const Transform& t = transform();
  // The absolute value keeps half extents positive under a mirrored scale: size 2 at scale -3
  // gives 3.
  return Box3{WorldPoint(t, center), glm::mat3_cast(t.rotation()),
              glm::abs(size * t.lossy_scale()) * 0.5f};
}

Shape3 SphereCollider::WorldShape() const {
  const Transform& t = transform();
  return Sphere3{WorldPoint(t, center), radius * LargestAxis(t.lossy_scale())};
}

Shape2 BoxCollider2D::WorldShape() const {
  const Transform& t = transform();
  const glm::vec3 c = WorldPoint(t, glm::vec3(offset, 0.0f));
  const glm::vec3 scale = t.lossy_scale();
  return Box2{{c.x, c.y}, PlanarAxis(t), glm::abs(size * glm::vec2(scale.x, scale.y)) * 0.5f};
}

Shape2 CircleCollider2D::WorldShape() const {
  const Transform& t = transform();
  const glm::vec3 c = WorldPoint(t, glm::vec3(offset, 0.0f));
  const glm::vec3 scale = t.lossy_scale();
  // The z scale is replaced by 0 so that it cannot win: radius 0.5 at scale (1, 2, 5) gives 1, not
  // 2.5.
  return Circle2{{c.x, c.y}, radius * LargestAxis(glm::vec3(scale.x, scale.y, 0.0f))};
}

}  // namespace engine
