/*
 * Gives each test an offscreen surface with a renderer, and turns small scenes into pixels to
 * compare. A test builds objects with the helpers, calls Render as often as it likes and probes
 * the returned picture. Objects stay in the world between frames, so a test can change one
 * property and draw again.
 */
#include "tests/engine_render/render_fixture.h"

#include <cstdlib>

#include "engine/device.h"
#include "engine/render/png_writer.h"
#include "engine/world.h"

namespace render_testing {

void RenderTest::SetUp() {
  surface_ = engine::OffscreenSurface::Create(kWidth, kHeight);
  // The device is a global object, so its size is set for every test to agree with the surface.
  engine::Device::Get().set_screen_size(kWidth, kHeight);
  renderer_ = std::make_unique<engine::SceneRenderer>(*surface_);
}

void RenderTest::TearDown() {
  // The world goes first, while the renderer and surface still exist. The renderer was built on a
  // reference to the surface, so it is released before it.
  engine::World::Get().Shutdown();
  renderer_.reset();
  surface_.reset();
}

engine::Pixels RenderTest::Render() {
  renderer_->RenderFrame();
  engine::Pixels pixels = surface_->ReadScreen();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder =
      std::filesystem::path(HALLSHELL_BINARY_DIR) / "tests" / "render";
  std::filesystem::create_directories(folder);
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised test names contain slashes, which would otherwise be taken as folders that do
  // not exist.
  for (char& c : name)
    if (c == '/') c = '_';
  // The first frame has no suffix and the second gets ".2", because the counter is raised between
  // the test and its use.
  if (frame_++) name += "." + std::to_string(frame_);
  engine::WritePng((folder / (name + ".png")).string(), pixels);
  return pixels;
}

engine::Camera* RenderTest::AddCamera(const std::string& name, float half_height) {
  auto* object = engine::SceneObject::Create(name);
  object->transform().set_position({0, 0, -10});
  auto* camera = object->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographic_size = half_height;
  camera->background_color = {0, 0, 0, 1};
  return camera;
}

std::shared_ptr<engine::TextureAsset> RenderTest::SolidTexture(const glm::vec4& color, int width,
                                                               int height) {
  auto texture = std::make_shared<engine::TextureAsset>("solid", width, height,
                                                        engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texture->SetPixel(x, y, color);
  texture->Apply();
  return texture;
}

std::shared_ptr<engine::SpriteAsset> RenderTest::WholeSprite(
    std::shared_ptr<engine::TextureAsset> texture, float pixels_per_unit) {
  // The size is read before `texture` is moved from; afterwards the pointer is empty.
  const engine::PixelRect rect{0, 0, static_cast<float>(texture->width()),
                               static_cast<float>(texture->height())};
  return std::make_shared<engine::SpriteAsset>("sprite", std::move(texture), rect, glm::vec2(0.5f),
                                               pixels_per_unit);
}

glm::ivec4 RenderTest::At(const engine::Pixels& pixels, int x, int y) {
  const std::uint8_t* p = pixels.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult NearColor(const glm::ivec4& actual, const glm::ivec4& expected,
                                     int tolerance) {
  // Alpha counts like the other channels, and a difference equal to the tolerance passes: with 2,
  // 253 matches 255 but 252 does not.
  for (int i = 0; i < 4; ++i)
    if (std::abs(actual[i] - expected[i]) > tolerance)
      return ::testing::AssertionFailure()
             << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
             << ") is not near (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
             << expected.a << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace render_testing
