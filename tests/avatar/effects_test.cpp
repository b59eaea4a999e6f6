#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "avatar/gaussian_blur.h"
#include "avatar/screen_effects.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/shader_asset.h"
#include "engine/loop.h"
#include "engine/physics/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using avatar::GaussianBlur;
using avatar::ShakeCamera;
using engine::SceneObject;
using render_testing::NearColor;

// The blur shader the demo content ships.
constexpr const char* kDemoShaders = HALLSHELL_DEMO_AVATAR;

class BlurTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    camera_ = AddCamera("Camera");
    // White on the left half, black on the right: a hard edge down the middle.
    auto* sprite = SceneObject::Create("Left")->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = WholeSprite(SolidTexture({1, 1, 1, 1}), 0.4f);
    sprite->transform().set_position({-5, 0, 0});
  }
  GaussianBlur* AddBlur(const std::string& shader = "DIY/GaussianBlur") {
    auto* blur = camera_->scene_object()->AddComponent<GaussianBlur>();
    blur->ShaderName = shader;
    return blur;
  }
  // One frame of the loop (the blur's start and frame hooks), then the picture.
  engine::Pixels Frame() {
    loop_.Step(1.0 / 30);
    return Render();
  }
  // How far from black to white the row's pixels go across the edge at x = 100: the number of
  // pixels that are neither.
  static int SoftPixels(const engine::Pixels& pixels) {
    int soft = 0;
    for (int x = 0; x < kWidth; ++x) {
      const int value = At(pixels, x, 50).r;
      if (value > 8 && value < 247) ++soft;
    }
    return soft;
  }

  engine::Camera* camera_ = nullptr;
  engine::Loop loop_{engine::World::Get()};
  engine::BuiltinResources shaders_{kDemoShaders};
  std::shared_ptr<engine::ShaderAsset> demo_shader_;  // found by name while it is held
};

TEST_F(BlurTest, WithoutItsShaderTheBlurPassesThePictureThroughUnchanged) {
  const engine::Pixels plain = Frame();
  GaussianBlur* blur = AddBlur("Missing/Shader");
  const engine::Pixels through = Frame();
  EXPECT_EQ(blur->CurShader, nullptr);
  EXPECT_EQ(SoftPixels(plain), 0);
  for (int x = 0; x < kWidth; x += 7) EXPECT_EQ(At(plain, x, 50), At(through, x, 50)) << x;
}

TEST_F(BlurTest, TheDemoShaderSoftensTheEdgeAndKeepsFlatAreas) {
  demo_shader_ = shaders_.Load<engine::ShaderAsset>("GaussianBlur");
  ASSERT_NE(demo_shader_, nullptr);
  GaussianBlur* blur = AddBlur();
  const engine::Pixels blurred = Frame();
  ASSERT_NE(blur->CurShader, nullptr);
  EXPECT_EQ(blur->CurShader->passes().size(), 3u);
  // At a quarter of the size, three iterations spread the edge over tens of pixels.
  EXPECT_GT(SoftPixels(blurred), 20);
  EXPECT_TRUE(NearColor(At(blurred, 5, 50), {255, 255, 255, 255}, 4));
  EXPECT_TRUE(NearColor(At(blurred, 195, 50), {0, 0, 0, 255}, 4));
  // With no iterations it only shrinks and scales back: a softer edge than none, harder than
  // the full blur.
  GaussianBlur::ChangeValue3 = 0;
  const int scaled = SoftPixels(Frame());
  EXPECT_GT(scaled, 0);
  EXPECT_LT(scaled, SoftPixels(blurred));
}

// Counts the draws of each pass and the sizes drawn into, with a shader that only copies.
TEST_F(BlurTest, TheBlurWorksAtOneOverTwoToTheDownSampleNumberOfTheImage) {
  const auto blit = engine::Shader::Find("Hidden/BlitCopy");
  const engine::ShaderPass copy = blit->passes().front();
  engine::Shader::Add(std::make_shared<engine::Shader>(
      "Test/CopyBlur", std::vector<engine::ShaderPass>{copy, copy, copy}, blit->render_queue(),
      blit->defaults()));
  struct Case {
    int down_sample;
    int width, height;
  };
  for (const Case c : {Case{2, 50, 25}, Case{1, 100, 50}, Case{3, 25, 12}}) {
    SCOPED_TRACE(c.down_sample);
    GaussianBlur* blur = AddBlur("Test/CopyBlur");
    blur->DownSampleNum = c.down_sample;
    const engine::Pixels pixels = Frame();
    EXPECT_TRUE(NearColor(At(pixels, 5, 50), {255, 255, 255, 255}));
    // The images of this size went back to the pool: taking one reuses it.
    auto& pool = engine::RenderTexturePool::Get();
    const int free = pool.free_count();
    auto taken = pool.Take(c.width, c.height);
    EXPECT_EQ(pool.free_count(), free - 1);
    pool.Release(taken);
    const std::weak_ptr<engine::Material> material = blur->material();
    blur->set_enabled(false);
    EXPECT_TRUE(material.expired()) << "a disabled blur lets its material go at once";
    engine::World::Get().Destroy(blur);
    Frame();
  }
}

TEST_F(BlurTest, WritingTheSharedValuesChangesEveryBlurFromTheNextFrameOn) {
  demo_shader_ = shaders_.Load<engine::ShaderAsset>("GaussianBlur");
  ASSERT_NE(demo_shader_, nullptr);
  GaussianBlur* first = AddBlur();
  auto* other = AddCamera("Other");
  other->depth = -1;
  GaussianBlur* second = other->scene_object()->AddComponent<GaussianBlur>();
  second->DownSampleNum = 1;
  Frame();
  // The shared values come from whichever blur started last here; both follow them.
  EXPECT_EQ(first->DownSampleNum, GaussianBlur::ChangeValue);
  EXPECT_EQ(second->DownSampleNum, GaussianBlur::ChangeValue);
  GaussianBlur::ChangeValue3 = 1;
  first->BlurIterations = 5;
  Frame();
  EXPECT_EQ(first->BlurIterations, 1);
  EXPECT_EQ(second->BlurIterations, 1);
}

class ShakeTest : public testing::Test {
 protected:
  ShakeTest() { ShakeCamera::isShake = false; }
  ~ShakeTest() override { engine::World::Get().Shutdown(); }
  engine::Camera* AddCamera(const char* name) {
    auto* camera = SceneObject::Create(name)->AddComponent<engine::Camera>();
    shakers_.push_back(camera->scene_object()->AddComponent<ShakeCamera>());
    return camera;
  }
  void Frame() { loop_.Step(1.0 / 30); }
  static bool Home(const engine::Camera& camera) {
    const auto& v = camera.viewport;
    return v.x == 0 && v.y == 0 && v.width == 1 && v.height == 1;
  }

  engine::Loop loop_{engine::World::Get()};
  std::vector<ShakeCamera*> shakers_;
};

TEST_F(ShakeTest, AShakeJittersTheViewportByAtMostHalfAPercentAndLeavesItAtHome) {
  engine::Camera* camera = AddCamera("Camera");
  Frame();
  EXPECT_TRUE(Home(*camera));
  ShakeCamera::Shake();
  int moved = 0;
  for (int frame = 0; frame < 3 && ShakeCamera::isShake; ++frame) {
    Frame();
    const auto& v = camera->viewport;
    if (!Home(*camera)) ++moved;
    EXPECT_LE(std::abs(v.x), 0.005f);
    EXPECT_LE(std::abs(v.y), 0.005f);
    EXPECT_EQ(v.width, 1);
    EXPECT_EQ(v.height, 1);
  }
  EXPECT_GE(moved, 1);
  Frame();
  EXPECT_FALSE(ShakeCamera::isShake);
  EXPECT_TRUE(Home(*camera));
  EXPECT_FLOAT_EQ(shakers_[0]->shakeTime, 0.1f);
  EXPECT_FLOAT_EQ(shakers_[0]->frameTime, 0.01f);
  // Nothing moves until the next request.
  Frame();
  EXPECT_TRUE(Home(*camera));
}

TEST_F(ShakeTest, ARequestWithoutACameraWaitsForOneAndTheFirstToFinishEndsItForAll) {
  ShakeCamera::Shake();
  Frame();
  EXPECT_TRUE(ShakeCamera::isShake);
  engine::Camera* first = AddCamera("First");
  Frame();
  EXPECT_FALSE(Home(*first));
  engine::Camera* late = AddCamera("Late");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(ShakeCamera::isShake);
  EXPECT_TRUE(Home(*first));
  // The late camera's own shake time was not used up: it stays where its last jitter put it.
  EXPECT_GT(shakers_[1]->shakeTime, 0);
  (void)late;
}

TEST_F(ShakeTest, TheTimedShakeWaitsThenRequestsShakesForItsTimeAndOnceMoreWhenSwitchedOnAgain) {
  AddCamera("Camera");
  auto* control = SceneObject::Create("Timer")->AddComponent<avatar::ShakeCameraControl>();
  control->StartTime = 0.2f;
  control->shaketime = 0.15f;
  Frame();
  EXPECT_FALSE(ShakeCamera::isShake) << "not switched on";
  control->isShake = true;
  for (int i = 0; i < 5; ++i) Frame();  // 0.167 s
  EXPECT_FALSE(ShakeCamera::isShake);
  Frame();
  EXPECT_TRUE(ShakeCamera::isShake);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(control->isShake);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(ShakeCamera::isShake);
  control->isShake = true;
  Frame();
  EXPECT_TRUE(ShakeCamera::isShake);
  EXPECT_FALSE(control->isShake);
}

TEST(ObjectEffectsTest, ABulletMovesAlongItsOwnAxesEveryPhysicsStep) {
  engine::World& world = engine::World::Get();
  world.clock().set_fixed_delta_time(0.02);
  engine::Loop loop{world};
  auto* bullet = SceneObject::Create("Bullet")->AddComponent<avatar::BulletMoveController>();
  bullet->InitBulletSpeed(100);
  EXPECT_FLOAT_EQ(bullet->ySpeed, 5.0f);
  bullet->xSpeed = 1;
  // Turned a quarter about z: its up is the world's left.
  bullet->transform().set_local_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  loop.Step(0.1);  // five steps
  const glm::vec3 p = bullet->transform().local_position();
  EXPECT_NEAR(p.x, -25.0f, 1e-3);
  EXPECT_NEAR(p.y, 5.0f, 1e-3);
  world.Shutdown();
}

TEST(ObjectEffectsTest, TheQueueEditPutsTheRenderersOwnMaterialsInItsQueue) {
  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  auto* object = SceneObject::Create("Glow");
  auto* renderer = object->AddComponent<engine::MeshRenderer>();
  const auto shared = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Texture"));
  renderer->set_shared_materials({shared, shared});
  auto* edit = object->AddComponent<avatar::RendererQueueEdit>();
  loop.Step(1.0 / 30);
  for (const auto& material : renderer->materials()) EXPECT_EQ(material->render_queue, 2200);
  EXPECT_EQ(shared->render_queue, 2000) << "the shared material is left alone";
  edit->RenderQueue = 3100;
  edit->SetRenderer();
  EXPECT_EQ(renderer->materials().back()->render_queue, 3100);
  world.Shutdown();
}

}  // namespace
