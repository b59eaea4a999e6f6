/*
 * Checks transform hierarchy and maths: path lookup, sibling order, conversion between local and
 * world values, reparenting and Euler angles. No loop is stepped, because changes to a transform
 * are visible to the very next read. Computed vectors go through ExpectNear, since rotations leave
 * small float errors.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/world.h"

using engine::SceneObject;
using engine::Transform;

namespace {

// Compares component by component, each within the tolerance, and prints both vectors on failure.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, tolerance)))
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

TEST(TransformTest, FindFollowsRelativePathsOfNames) {
  auto* root = SceneObject::Create("root");
  auto* a = SceneObject::Create("a", &root->transform());
  auto* b = SceneObject::Create("b", &a->transform());
  // The slash separates segments, and each one is looked up among the children of the previous
  // match.
  EXPECT_EQ(root->transform().Find("a/b"), &b->transform());
  EXPECT_EQ(root->transform().Find("a"), &a->transform());
  EXPECT_EQ(root->transform().Find("b"), nullptr) << "only direct children match a segment";
  EXPECT_EQ(root->transform().Find("a/missing"), nullptr);
}

TEST(TransformTest, SiblingOrderCanBeChanged) {
  auto* root = SceneObject::Create("root");
  auto* a = SceneObject::Create("a", &root->transform());
  auto* b = SceneObject::Create("b", &root->transform());
  auto* c = SceneObject::Create("c", &root->transform());
  // The order goes from a, b, c to c, a, b. Moving a to the end then gives c, b, a, which leaves b
  // at index 1.
  c->transform().SetAsFirstSibling();
  EXPECT_EQ(root->transform().GetChild(0), &c->transform());
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
  a->transform().SetAsLastSibling();
  EXPECT_EQ(root->transform().GetChild(2), &a->transform());
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
}

TEST(TransformTest, WorldValuesComposeThroughTheParent) {
  auto* parent = SceneObject::Create("parent");
  auto* child = SceneObject::Create("child", &parent->transform());
  parent->transform().set_local_position({10, 0, 0});
  parent->transform().set_local_scale({2, 2, 2});
  parent->transform().set_euler_angles({0, 90, 0});
  child->transform().set_local_position({0, 0, 1});
  // Yaw 90 turns +Z towards +X; the parent's scale doubles the offset.
  ExpectNear(child->transform().position(), {12, 0, 0});
  // The inverse direction: the world offset from the parent is (0, 5, 0), yaw leaves Y alone, and
  // dividing by the scale of 2 gives 2.5.
  child->transform().set_position({10, 5, 0});
  ExpectNear(child->transform().local_position(), {0, 2.5f, 0});
  ExpectNear(child->transform().lossy_scale(), {2, 2, 2});
}

TEST(TransformTest, ReparentingKeepsWorldValuesOrLocalValues) {
  auto* parent = SceneObject::Create("parent");
  parent->transform().set_local_position({5, 0, 0});
  auto* child = SceneObject::Create("child");
  child->transform().set_local_position({1, 1, 1});
  // With true the world position stays, so the local one is recomputed as 1 - 5 = -4 on X.
  child->transform().SetParent(&parent->transform(), true);
  ExpectNear(child->transform().position(), {1, 1, 1});
  ExpectNear(child->transform().local_position(), {-4, 1, 1});
  // With false the local values stay, so without a parent (-4, 1, 1) becomes the world position.
  child->transform().SetParent(nullptr, false);
  ExpectNear(child->transform().position(), {-4, 1, 1});
}

TEST(TransformTest, ReparentingUnderADescendantIsRefused) {
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("b", &a->transform());
  // Accepting this would close a cycle, a under b under a. The call leaves the parent as it was.
  a->transform().SetParent(&b->transform());
  EXPECT_EQ(a->transform().parent(), nullptr);
}

struct EulerCase {
  glm::vec3 degrees;
};

// Lets the test framework print a failing case as readable angles.
std::ostream& operator<<(std::ostream& out, const EulerCase& c) {
  return out << "(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ")";
}

class EulerRoundTrip : public testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, AnglesComeBackInZeroTo360) {
  const glm::vec3 in = GetParam().degrees;
  const glm::vec3 out = Transform::EulerDegrees(Transform::FromEulerDegrees(in));
  // Compare rotations, not angle triples: different triples can name one rotation.
  const glm::quat a = Transform::FromEulerDegrees(in);
  const glm::quat b = Transform::FromEulerDegrees(out);
  // A quaternion and its negative describe the same rotation, so a dot product of -1 counts as
  // equal too.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(out[i], 0.0f);
    EXPECT_LT(out[i], 360.0f);
  }
}

// The negative angles make sure that results are wrapped into the range and not just passed
// through.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         testing::Values(EulerCase{{0, 0, 0}}, EulerCase{{30, 0, 0}},
                                         EulerCase{{0, 45, 0}}, EulerCase{{0, 0, 60}},
                                         EulerCase{{10, 20, 30}}, EulerCase{{-30, 200, -10}},
                                         EulerCase{{90, 30, 0}}, EulerCase{{270, 0, 45}}));

TEST(TransformTest, EulerAnglesOfSingleAxesReadBackExactly) {
  ExpectNear(Transform::EulerDegrees(Transform::FromEulerDegrees({0, 90, 0})), {0, 90, 0});
  // -30 wraps to -30 + 360 = 330.
  ExpectNear(Transform::EulerDegrees(Transform::FromEulerDegrees({-30, 0, 0})), {330, 0, 0});
}

TEST(TransformTest, LookRotationTurnsForwardOntoTheDirection) {
  const glm::vec3 direction = glm::normalize(glm::vec3(1, 1, 0));
  ExpectNear(Transform::LookRotation(direction) * glm::vec3(0, 0, 1), direction);
  // A zero vector gives no direction to face, so the result is the identity rotation, written with
  // w first.
  EXPECT_EQ(Transform::LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0));
  // Straight up is parallel to the usual up axis, where a cross product of the two vanishes, so
  // this direction needs its own check.
  ExpectNear(Transform::LookRotation({0, 1, 0}) * glm::vec3(0, 0, 1), {0, 1, 0});
}

TEST(TransformTest, RotateTurnsAboutOwnAxes) {
  auto* a = SceneObject::Create("a");
  a->transform().set_euler_angles({0, 90, 0});
  a->transform().Rotate({0, 90, 0});
  // Both turns are about Y, so they add up to 180. The triple (180, 0, 180) names the same
  // rotation, but it would fail here.
  ExpectNear(a->transform().euler_angles(), {0, 180, 0});
}

}  // namespace
