/*
 * Checks how a camera turns a screen point into a ray and which colliders that ray finds, on a
 * screen fixed at 800 x 600. Screen y grows upward, so (0, 0) is the bottom left corner. Tests
 * adjust the camera from MakeCamera, then either compare its rays with worked-out vectors or pass
 * it to the physics raycast and compare the names of the objects hit. Those names come in hit
 * order, so one comparison covers both filtering and sorting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/device.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "tests/engine_physics/journal.h"

using engine::Camera;
using engine::SceneObject;

namespace {

class CameraTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  // The device is shared, so the size is set anew for each test; the pixel positions and the
  // aspect of 4 / 3 used below depend on it.
  CameraTest() { engine::Device::Get().set_screen_size(800, 600); }

  // A camera at z = -10 looking along +Z.
  Camera* MakeCamera(bool orthographic) {
    auto* object = SceneObject::Create("camera");
    object->transform().set_position({0, 0, -10});
    auto* camera = object->AddComponent<Camera>();
    camera->orthographic = orthographic;
    // From z = -10 this puts the near plane at z = -9 and the far plane at z = 90, so a ray
    // through the centre is 99 long.
    camera->near_clip = 1;
    camera->far_clip = 100;
    return camera;
  }
  std::vector<std::string> NamesHit(const Camera& camera, glm::vec2 screen) {
    std::vector<std::string> names;
    for (const auto& hit : engine::Physics::Get().RaycastFromScreen(camera, screen))
      names.push_back(hit.collider->scene_object()->name());
    return names;
  }
  template <class C>
  C* Put(const std::string& name, glm::vec3 position) {
    auto* object = SceneObject::Create(name);
    object->transform().set_position(position);
    return object->AddComponent<C>();
  }
};

// Bounds the length of the difference, so one limit covers all three axes.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(glm::distance(actual, expected), 0, 1e-4)
      << actual.x << "," << actual.y << "," << actual.z;
}

// The field of view is vertical. Half of 90 degrees gives a slope of tan 45 = 1 at the top edge,
// and the aspect widens that to 1 * 800 / 600 = 1.333 at the right edge.
TEST_F(CameraTest, PerspectiveRaysStartOnTheNearPlaneAndSpreadWithTheFieldOfView) {
  Camera* camera = MakeCamera(false);
  camera->field_of_view = 90;
  const engine::Ray centre = camera->ScreenPointToRay({400, 300});
  ExpectNear(centre.origin, {0, 0, -9});
  ExpectNear(centre.direction, {0, 0, 1});
  EXPECT_NEAR(centre.length, 99, 1e-4);
  // The top edge of a 90-degree view rises one unit per unit forward.
  const engine::Ray top = camera->ScreenPointToRay({400, 600});
  ExpectNear(top.direction, glm::normalize(glm::vec3(0, 1, 1)));
  // The right edge, by the aspect of 800 x 600.
  const engine::Ray right = camera->ScreenPointToRay({800, 300});
  ExpectNear(right.direction, glm::normalize(glm::vec3(4.0f / 3, 0, 1)));
}

TEST_F(CameraTest, OrthographicRaysAreParallelAndCoverTheViewSize) {
  Camera* camera = MakeCamera(true);
  // This is half the height of the view: 3 units up and down, and 3 * 4 / 3 = 4 to each side.
  camera->orthographic_size = 3;
  const engine::Ray corner = camera->ScreenPointToRay({0, 0});
  ExpectNear(corner.origin, {-4, -3, -9});
  ExpectNear(corner.direction, {0, 0, 1});
  EXPECT_NEAR(corner.length, 99, 1e-4);
}

TEST_F(CameraTest, TheCamerasTurnAndViewportApply) {
  Camera* camera = MakeCamera(true);
  camera->transform().set_euler_angles({0, 90, 0});  // now looking along +X
  // In pixels this is x from 400 to 800. The left edge belongs to the viewport and the right edge
  // does not, so views side by side do not share a column.
  camera->viewport = {0.5f, 0, 0.5f, 1};             // the right half of the screen
  EXPECT_FALSE(camera->ContainsScreenPoint({399, 300}));
  EXPECT_TRUE(camera->ContainsScreenPoint({400, 0}));
  EXPECT_FALSE(camera->ContainsScreenPoint({800, 300}));
  // The middle of the viewport, not of the screen. The near plane lies one unit along +X from the
  // camera at (0, 0, -10).
  const engine::Ray centre = camera->ScreenPointToRay({600, 300});
  ExpectNear(centre.direction, {1, 0, 0});
  ExpectNear(centre.origin, {1, 0, -10});
}

// The objects are created out of order of distance, so the expected list can come only from
// sorting. The box at x = 30 is well off the centre ray.
TEST_F(CameraTest, ScreenRaycastListsCollidersNearestFirstIn3DAnd2DAlike) {
  Camera* camera = MakeCamera(false);
  Put<engine::BoxCollider>("far box", {0, 0, 20});
  Put<engine::BoxCollider2D>("card", {0, 0, 5});
  Put<engine::SphereCollider>("near ball", {0, 0, 0});
  Put<engine::BoxCollider>("aside", {30, 0, 0});
  EXPECT_THAT(NamesHit(*camera, {400, 300}), testing::ElementsAre("near ball", "card", "far box"));
  EXPECT_THAT(NamesHit(*camera, {-1, 300}), testing::IsEmpty()) << "outside the viewport";
}

// The objects that must be skipped lie on the same ray as the one seen, and two of them are
// nearer. The last one, at z = 200, is beyond the far plane at 90.
TEST_F(CameraTest, ScreenRaycastSkipsHiddenLayersDisabledCollidersAndWhatLiesPastTheFarPlane) {
  Camera* camera = MakeCamera(false);
  Put<engine::BoxCollider>("hidden layer", {0, 0, 0})->scene_object()->layer = 5;
  Put<engine::BoxCollider>("disabled", {0, 0, 2})->set_enabled(false);
  Put<engine::BoxCollider>("past far", {0, 0, 200});
  Put<engine::BoxCollider>("seen", {0, 0, 4});
  camera->culling_mask = ~(1 << 5);
  EXPECT_THAT(NamesHit(*camera, {400, 300}), testing::ElementsAre("seen"));
  // With only bit 5 set, "seen" drops out as well, since it stays on its default layer.
  camera->culling_mask = 1 << 5;
  EXPECT_THAT(NamesHit(*camera, {400, 300}), testing::ElementsAre("hidden layer"));
}

// A higher depth comes first, and equal depths keep the order of creation. The front camera is
// made second, so neither that order nor its reverse would pass.
TEST_F(CameraTest, CamerasAreListedFrontFirst) {
  Camera* back = MakeCamera(false);
  Camera* front = MakeCamera(true);
  Camera* also_back = MakeCamera(false);
  front->depth = 2;
  EXPECT_THAT(Camera::AllCameras(), testing::ElementsAre(front, back, also_back));
  front->scene_object()->SetActive(false);
  EXPECT_THAT(Camera::AllCameras(), testing::ElementsAre(back, also_back));
}

}  // namespace
