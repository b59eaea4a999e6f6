/*
 * Tests world-space shapes against each other and against rays. The public functions look at which
 * alternative each shape variant holds and pass the work to a helper for that pair or shape. Boxes
 * are compared by projecting them onto candidate separating axes, and round shapes by squared
 * distance to the nearest point. Ray tests return a distance along the ray, which equals world
 * distance only because the direction has unit length. Nothing here keeps state, and box axes must
 * be unit vectors, since projections onto them are used as lengths.
 */
#include "engine/physics/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {
namespace {

constexpr float kParallel = 1e-6f;

// Separating-axis test for two oriented boxes: the 3 + 3 face axes and the 9 edge cross products.
bool BoxesOverlap(const Box3& a, const Box3& b) {
  const glm::vec3 d = b.center - a.center;
  // True when the projections of the boxes on this axis leave a gap. One such axis proves the
  // boxes apart, so the callers stop at the first.
  auto separated_on = [&](const glm::vec3& axis) {
    const float length = glm::length(axis);
    if (length < kParallel) return false;  // parallel edges: covered by the face axes
    const glm::vec3 n = axis / length;
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      // Each half size counts by how far its axis leans along n, so the sum is half the box's
      // extent on n. A unit square turned 45 degrees reaches 0.5 * 0.707 * 2 = 0.707.
      ra += a.half_size[i] * std::abs(glm::dot(a.axes[i], n));
      rb += b.half_size[i] * std::abs(glm::dot(b.axes[i], n));
    }
    // Strictly greater, so touching boxes overlap: two unit cubes with centers 1 apart give 1 >
    // 0.5 + 0.5, which is false.
    return std::abs(glm::dot(d, n)) > ra + rb;
  };
  for (int i = 0; i < 3; ++i)
    if (separated_on(a.axes[i]) || separated_on(b.axes[i])) return false;
  // Two tilted boxes can pass edge to edge with a gap that no face axis shows; only the cross
  // products find it.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated_on(glm::cross(a.axes[i], b.axes[j]))) return false;
  return true;
}

// Measures p along each box axis and clamps it to the half size. With a unit box at the origin,
// (2, 0.2, 0) becomes (0.5, 0.2, 0). A point inside comes back unchanged apart from rounding, so a
// sphere centered in the box overlaps it.
glm::vec3 ClosestPointInBox(const Box3& box, const glm::vec3& p) {
  const glm::vec3 d = p - box.center;
  glm::vec3 closest = box.center;
  for (int i = 0; i < 3; ++i)
    closest +=
        box.axes[i] * std::clamp(glm::dot(d, box.axes[i]), -box.half_size[i], box.half_size[i]);
  return closest;
}

bool SphereBoxOverlap(const Sphere3& s, const Box3& box) {
  const glm::vec3 offset = ClosestPointInBox(box, s.center) - s.center;
  return glm::dot(offset, offset) <= s.radius * s.radius;
}

// The 2D form of the separating-axis test. The two edge directions of each rectangle are enough
// here, and they are already unit vectors, so nothing is normalized.
bool RectsOverlap(const Box2& a, const Box2& b) {
  const glm::vec2 d = b.center - a.center;
  const std::array<glm::vec2, 4> axes{a.axis_x, a.axis_y(), b.axis_x, b.axis_y()};
  for (const glm::vec2& n : axes) {
    const float ra = a.half_size.x * std::abs(glm::dot(a.axis_x, n)) +
                     a.half_size.y * std::abs(glm::dot(a.axis_y(), n));
    const float rb = b.half_size.x * std::abs(glm::dot(b.axis_x, n)) +
                     b.half_size.y * std::abs(glm::dot(b.axis_y(), n));
    if (std::abs(glm::dot(d, n)) > ra + rb) return false;
  }
  return true;
}

glm::vec2 ClosestPointInRect(const Box2& box, glm::vec2 p) {
  const glm::vec2 d = p - box.center;
  return box.center +
         box.axis_x * std::clamp(glm::dot(d, box.axis_x), -box.half_size.x, box.half_size.x) +
         box.axis_y() * std::clamp(glm::dot(d, box.axis_y()), -box.half_size.y, box.half_size.y);
}

bool CircleRectOverlap(const Circle2& c, const Box2& box) {
  const glm::vec2 offset = ClosestPointInRect(box, c.center) - c.center;
  return glm::dot(offset, offset) <= c.radius * c.radius;
}

template <class Vec>
bool RoundsOverlap(const Vec& a, float ra, const Vec& b, float rb) {
  // Comparing squares avoids a square root and gives the same answer as long as the radii are not
  // negative.
  const Vec d = b - a;
  return glm::dot(d, d) <= (ra + rb) * (ra + rb);
}

// One overload per pair of shapes, visited from the variants.
struct OverlapTest {
  // std::visit needs a call for each pairing within a variant, so a new shape needs overloads
  // against all shapes of its dimension, in both orders.
  bool operator()(const Box3& a, const Box3& b) const { return BoxesOverlap(a, b); }
  bool operator()(const Sphere3& a, const Sphere3& b) const {
    return RoundsOverlap(a.center, a.radius, b.center, b.radius);
  }
  bool operator()(const Sphere3& a, const Box3& b) const { return SphereBoxOverlap(a, b); }
  bool operator()(const Box3& a, const Sphere3& b) const { return SphereBoxOverlap(b, a); }
  bool operator()(const Box2& a, const Box2& b) const { return RectsOverlap(a, b); }
  bool operator()(const Circle2& a, const Circle2& b) const {
    return RoundsOverlap(a.center, a.radius, b.center, b.radius);
  }
  bool operator()(const Circle2& a, const Box2& b) const { return CircleRectOverlap(a, b); }
  bool operator()(const Box2& a, const Circle2& b) const { return CircleRectOverlap(b, a); }
};

// Drops distances behind the origin or past the ray's length; both ends count as hits.
std::optional<float> Within(const Ray& ray, float distance) {
  if (distance < 0 || distance > ray.length) return std::nullopt;
  return distance;
}

// The ray is inside the box while it is between all three pairs of faces, so it enters at the
// latest slab entry and leaves at the earliest exit. From the origin along +z, a unit box centered
// at z = 5 gives 4.5 and 5.5 on z, and the hit is 4.5.
std::optional<float> IntersectBox(const Ray& ray, const Box3& box) {
  // Slabs in the box's own frame.
  const glm::vec3 offset = ray.origin - box.center;
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float origin = glm::dot(offset, box.axes[i]);
    const float direction = glm::dot(ray.direction, box.axes[i]);
    // A ray parallel to these faces never crosses them, and dividing would blow up. It misses if
    // it runs outside the slab; otherwise this axis sets no limit.
    if (std::abs(direction) < kParallel) {
      if (std::abs(origin) > box.half_size[i]) return std::nullopt;
      continue;
    }
    float t0 = (-box.half_size[i] - origin) / direction;
    float t1 = (box.half_size[i] - origin) / direction;
    // A ray running against the axis meets the far face first in axis order, so the two are
    // swapped.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return std::nullopt;
  }
  // Negative when the ray starts inside or the box lies behind, and then Within reports no hit.
  return Within(ray, enter);
}

// Solves the quadratic for the nearer crossing; the unit direction removes its leading factor. For
// radius 1 at z = 5 and a ray from the origin along +z, b = -5, c = 24, the discriminant is 1 and
// the hit is 4. From inside, c is negative and the result falls below zero.
std::optional<float> IntersectSphere(const Ray& ray, const Sphere3& sphere) {
  const glm::vec3 offset = ray.origin - sphere.center;
  const float b = glm::dot(offset, ray.direction);
  const float c = glm::dot(offset, offset) - sphere.radius * sphere.radius;
  const float discriminant = b * b - c;
  if (discriminant < 0) return std::nullopt;
  return Within(ray, -b - std::sqrt(discriminant));
}

}  // namespace

bool Overlaps(const Shape3& a, const Shape3& b) {
  return std::visit(OverlapTest{}, a, b);
}

bool Overlaps(const Shape2& a, const Shape2& b) {
  return std::visit(OverlapTest{}, a, b);
}

bool Contains(const Shape2& shape, glm::vec2 point) {
  if (const auto* box = std::get_if<Box2>(&shape)) {
    // In the box's own frame, so that rounding cannot push an inner point out.
    const glm::vec2 d = point - box->center;
    return std::abs(glm::dot(d, box->axis_x)) <= box->half_size.x &&
           std::abs(glm::dot(d, box->axis_y())) <= box->half_size.y;
  }
  // std::get throws if the variant holds another type, so a third 2D shape needs its own branch
  // above this line.
  const auto& circle = std::get<Circle2>(shape);
  const glm::vec2 d = point - circle.center;
  return glm::dot(d, d) <= circle.radius * circle.radius;
}

std::optional<float> Intersect(const Ray& ray, const Shape3& shape) {
  if (const auto* box = std::get_if<Box3>(&shape)) return IntersectBox(ray, *box);
  return IntersectSphere(ray, std::get<Sphere3>(shape));
}

std::optional<float> Intersect(const Ray& ray, const Shape2& shape, float plane_z) {
  if (std::abs(ray.direction.z) < kParallel) return std::nullopt;
  // Works from either side of the plane, as the signs cancel. From z = -10 with direction.z = 0.5,
  // the plane z = 0 is 20 along the ray.
  const auto distance = Within(ray, (plane_z - ray.origin.z) / ray.direction.z);
  if (!distance) return std::nullopt;
  const glm::vec3 point = ray.At(*distance);
  if (!Contains(shape, {point.x, point.y})) return std::nullopt;
  return distance;
}

}  // namespace engine
