#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <optional>
#include <variant>

namespace engine {

// A half-line in world space; `direction` has unit length and hits beyond `length` do not count.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  float length = std::numeric_limits<float>::infinity();
  glm::vec3 At(float distance) const { return origin + direction * distance; }
};

// World-space shapes of the colliders. Boxes are oriented: `axes` holds the box's unit axes as
// columns (3D) or its unit x axis (2D, the y axis is its perpendicular).
struct Box3 {
  glm::vec3 center{0.0f};
  glm::mat3 axes{1.0f};
  glm::vec3 half_size{0.5f};
};
struct Sphere3 {
  glm::vec3 center{0.0f};
  float radius = 0.5f;
};
struct Box2 {
  glm::vec2 center{0.0f};
  glm::vec2 axis_x{1.0f, 0.0f};
  glm::vec2 half_size{0.5f};
  glm::vec2 axis_y() const { return {-axis_x.y, axis_x.x}; }
};
struct Circle2 {
  glm::vec2 center{0.0f};
  float radius = 0.5f;
};

using Shape3 = std::variant<Box3, Sphere3>;
using Shape2 = std::variant<Box2, Circle2>;

// Overlap tests; shapes that only touch count as overlapping.
bool Overlaps(const Shape3& a, const Shape3& b);
bool Overlaps(const Shape2& a, const Shape2& b);
bool Contains(const Shape2& shape, glm::vec2 point);

// The distance along the ray to where it enters the shape. A ray that starts inside a 3D shape
// does not hit it. A 2D shape lies in the plane z = `plane_z` and is hit where the ray crosses
// that plane inside the shape.
std::optional<float> Intersect(const Ray& ray, const Shape3& shape);
std::optional<float> Intersect(const Ray& ray, const Shape2& shape, float plane_z);

}  // namespace engine
