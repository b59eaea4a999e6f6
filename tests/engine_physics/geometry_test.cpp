/*
 * Checks overlap, containment and ray queries on boxes, spheres, rectangles and circles against
 * results worked out by hand. Small helpers turn a full edge length and angles in degrees into the
 * half extents and axes that the engine's boxes hold. Two case tables feed parameterised tests,
 * which ask about each pair in both argument orders; shapes that just touch count as overlapping.
 * The ray tests compare the distance along the ray to the hit, or expect no hit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/geometry.h"
#include "engine/transform.h"

using engine::Box2;
using engine::Box3;
using engine::Circle2;
using engine::Ray;
using engine::Sphere3;

namespace {

// Size is the full edge: 2 gives half extents of 1, so an unturned cube at the origin has its
// faces at -1 and 1.
Box3 Cube(glm::vec3 center, float size, glm::vec3 euler = {}) {
  return Box3{center, glm::mat3_cast(engine::Transform::FromEulerDegrees(euler)),
              glm::vec3(size * 0.5f)};
}

// The cosine and sine pair is the direction of the turned x axis: 0 degrees gives (1, 0), 45 gives
// about (0.707, 0.707).
Box2 Square(glm::vec2 center, float size, float degrees = 0) {
  const float r = glm::radians(degrees);
  return Box2{center, {std::cos(r), std::sin(r)}, glm::vec2(size * 0.5f)};
}

// The name becomes the suffix of the generated test, so it must be unique in its table and hold
// only letters, digits or underscores.
struct Overlap3Case {
  const char* name;
  engine::Shape3 a, b;
  bool overlaps;
};

class Overlap3Test : public testing::TestWithParam<Overlap3Case> {};

TEST_P(Overlap3Test, IsSymmetricAndAsExpected) {
  const auto& c = GetParam();
  EXPECT_EQ(engine::Overlaps(c.a, c.b), c.overlaps);
  EXPECT_EQ(engine::Overlaps(c.b, c.a), c.overlaps);
}

// The numbers sit close to the limit. TurnedBoxCornerShort: along the diagonal the centres are
// 1.63 apart, but the boxes reach only 0.71 + 0.5 = 1.21. The edge cases have two edges facing
// each other along y, each 0.707 from its centre, so 1.5 leaves a gap and 1.4 does not.
// SphereNearBoxCorner: the corner (1, 1, 0) is 0.57 from the centre, more than the radius of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Overlap3Test,
    testing::Values(
        Overlap3Case{"BoxesApart", Cube({0, 0, 0}, 1), Cube({1.1f, 0, 0}, 1), false},
        Overlap3Case{"BoxesTouching", Cube({0, 0, 0}, 1), Cube({1, 0, 0}, 1), true},
        Overlap3Case{"BoxesInside", Cube({0, 0, 0}, 4), Cube({0.5f, 0.5f, 0}, 1), true},
        // Their axis-aligned bounds overlap, but a turned box's corner does not reach.
        Overlap3Case{"TurnedBoxCornerShort", Cube({0, 0, 0}, 1),
                     Cube({1.15f, 1.15f, 0}, 1, {0, 0, 45}), false},
        Overlap3Case{"TurnedBoxCornerIn", Cube({0, 0, 0}, 1), Cube({1.1f, 0, 0}, 1, {0, 0, 45}),
                     true},
        // Separated only along an edge-by-edge axis.
        Overlap3Case{"EdgeAxisSeparates", Cube({0, 0, 0}, 1, {0, 0, 45}),
                     Cube({0, 1.5f, 0}, 1, {45, 0, 0}), false},
        Overlap3Case{"EdgesCross", Cube({0, 0, 0}, 1, {0, 0, 45}),
                     Cube({0, 1.4f, 0}, 1, {45, 0, 0}), true},
        Overlap3Case{"SpheresApart", Sphere3{{0, 0, 0}, 1}, Sphere3{{2.01f, 0, 0}, 1}, false},
        Overlap3Case{"SpheresTouching", Sphere3{{0, 0, 0}, 1}, Sphere3{{2, 0, 0}, 1}, true},
        Overlap3Case{"SphereNearBoxCorner", Sphere3{{1.4f, 1.4f, 0}, 0.5f}, Cube({0, 0, 0}, 2),
                     false},
        Overlap3Case{"SphereOnBoxFace", Sphere3{{1.4f, 0, 0}, 0.5f}, Cube({0, 0, 0}, 2), true}),
    [](const auto& info) { return info.param.name; });

struct Overlap2Case {
  const char* name;
  engine::Shape2 a, b;
  bool overlaps;
};

class Overlap2Test : public testing::TestWithParam<Overlap2Case> {};

TEST_P(Overlap2Test, IsSymmetricAndAsExpected) {
  const auto& c = GetParam();
  EXPECT_EQ(engine::Overlaps(c.a, c.b), c.overlaps);
  EXPECT_EQ(engine::Overlaps(c.b, c.a), c.overlaps);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Overlap2Test,
    testing::Values(
        Overlap2Case{"RectsApart", Square({0, 0}, 1), Square({0, 1.01f}, 1), false},
        Overlap2Case{"RectsTouching", Square({0, 0}, 1), Square({1, 0}, 1), true},
        Overlap2Case{"TurnedRectCornerShort", Square({0, 0}, 1), Square({1.15f, 1.15f}, 1, 45),
                     false},
        Overlap2Case{"TurnedRectCornerIn", Square({0, 0}, 1), Square({1.1f, 0}, 1, 45), true},
        Overlap2Case{"CirclesApart", Circle2{{0, 0}, 1}, Circle2{{0, 2.1f}, 1}, false},
        Overlap2Case{"CircleNearRectCorner", Circle2{{1.4f, 1.4f}, 0.5f}, Square({0, 0}, 2), false},
        Overlap2Case{"CircleOnRectSide", Circle2{{0, 1.4f}, 0.5f}, Square({0, 0}, 2), true}),
    [](const auto& info) { return info.param.name; });

TEST(ContainsTest, PointInTurnedRectAndCircle) {
  const Box2 diamond = Square({0, 0}, 2, 45);
  EXPECT_TRUE(engine::Contains(diamond, {1.3f, 0}));
  EXPECT_FALSE(engine::Contains(diamond, {0.9f, 0.9f}));
  EXPECT_TRUE(engine::Contains(Circle2{{1, 1}, 1}, {1.7f, 1.7f}));
  EXPECT_FALSE(engine::Contains(Circle2{{1, 1}, 1}, {1.8f, 1.8f}));
}

// Normalising makes hit distances come out in world units whatever the length of the direction
// passed in. The direction must not be zero, as it has no unit vector.
Ray Toward(glm::vec3 origin, glm::vec3 direction, float length = INFINITY) {
  return Ray{origin, glm::normalize(direction), length};
}

TEST(IntersectTest, RayEntersBoxAndSphereAtTheNearSurface) {
  EXPECT_FLOAT_EQ(*engine::Intersect(Toward({0, 0, -10}, {0, 0, 1}), Cube({0, 0, 0}, 2)), 9);
  EXPECT_FLOAT_EQ(*engine::Intersect(Toward({0, 0, -10}, {0, 0, 1}), Sphere3{{0, 0, 0}, 2}), 8);
  // A cube turned by 45 degrees about Y shows an edge to the ray at sqrt(2).
  EXPECT_NEAR(*engine::Intersect(Toward({0, 0, -10}, {0, 0, 1}), Cube({0, 0, 0}, 2, {0, 45, 0})),
              10 - std::sqrt(2.0f), 1e-5);
}

TEST(IntersectTest, MissesAsideBehindBeyondLengthAndFromInside) {
  const engine::Shape3 box = Cube({0, 0, 0}, 2);
  const engine::Shape3 sphere = Sphere3{{0, 0, 0}, 1};
  for (const engine::Shape3& shape : {box, sphere}) {
    // In order: the ray passes at y = 3 beside shapes that end at 1, points away, stops at z = -5
    // before the surface at z = -1, and starts inside, where leaving the shape is no hit.
    EXPECT_FALSE(engine::Intersect(Toward({0, 3, -10}, {0, 0, 1}), shape));
    EXPECT_FALSE(engine::Intersect(Toward({0, 0, -10}, {0, 0, -1}), shape));
    EXPECT_FALSE(engine::Intersect(Toward({0, 0, -10}, {0, 0, 1}, 5), shape));
    EXPECT_FALSE(engine::Intersect(Toward({0, 0, 0}, {0, 0, 1}), shape));
  }
}

TEST(IntersectTest, FlatShapeIsHitWhereTheRayCrossesItsPlane) {
  const engine::Shape2 rect = Square({1, 1}, 2);
  // The last argument is the z of the rectangle's plane: from z = -10 to z = 5 is 15.
  EXPECT_FLOAT_EQ(*engine::Intersect(Toward({1, 1, -10}, {0, 0, 1}), rect, 5), 15);
  // A slanted ray crosses z = 0 at (1.5, 0.5).
  EXPECT_NEAR(*engine::Intersect(Toward({0, 2, -3}, {1.5f, -1.5f, 3}), rect, 0),
              std::sqrt(1.5f * 1.5f * 2 + 9), 1e-5);
  EXPECT_FALSE(engine::Intersect(Toward({5, 5, -10}, {0, 0, 1}), rect, 0));
  EXPECT_FALSE(engine::Intersect(Toward({1, 1, 0}, {1, 0, 0}), rect, 0)) << "parallel to it";
  EXPECT_FALSE(engine::Intersect(Toward({1, 1, 1}, {0, 0, 1}), rect, 0)) << "plane behind";
}

}  // namespace
