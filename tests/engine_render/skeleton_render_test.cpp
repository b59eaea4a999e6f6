#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_image.h"
#include "engine/skeleton/skeleton_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_layout.h"
#include "engine/world.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using engine::SceneObject;
using render_testing::kBlack;
using render_testing::kBlue;
using render_testing::kRed;
using render_testing::NearColor;

constexpr glm::ivec4 kGreen{0, 255, 0, 255};

// Skeletons drawn from an atlas of three 8 x 8 regions: red, green and blue.
class SkeletonRenderTest : public render_testing::RenderTest {
 protected:
  static std::shared_ptr<engine::SpriteAtlasAsset> Atlas() {
    auto texture = std::make_shared<engine::TextureAsset>("colours", 24, 8,
                                                          engine::TextureFormat::RGBA32, false);
    const glm::vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 24; ++x) texture->SetPixel(x, y, colours[x / 8]);
    texture->Apply();
    std::vector<std::shared_ptr<engine::SpriteAsset>> sprites;
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
      sprites.push_back(std::make_shared<engine::SpriteAsset>(
          names[i], texture, engine::PixelRect{8.0f * i, 0, 8, 8}, glm::vec2(0.5f), 100.0f));
    return std::make_shared<engine::SpriteAtlasAsset>("colours", texture, std::move(sprites));
  }

  static std::shared_ptr<engine::SkeletonData> Decode(const std::string& json) {
    const std::vector<std::uint8_t> bytes(json.begin(), json.end());
    auto atlas = Atlas();
    return engine::SkeletonData::Decode("test", bytes, [&](const std::string&) { return atlas; });
  }

  // Two 40-unit squares on one bone, the second 20 units right of the first, drawn in the
  // order of `slots` (a JSON list).
  static std::shared_ptr<engine::SkeletonData> Overlapping(const std::string& slots) {
    return Decode(R"({"atlas": "colours", "bones": [{"name": "root"}], "slots": )" + slots + "}");
  }

  engine::SkeletonRenderer* AddRenderer(std::shared_ptr<engine::SkeletonData> data,
                                        glm::vec3 position = {0, 0, 0}) {
    auto* object = SceneObject::Create("Skeleton");
    object->transform().set_position(position);
    auto* renderer = object->AddComponent<engine::SkeletonRenderer>();
    renderer->scale = 0.1f;  // 40 skeleton units: 4 world units, 40 pixels
    renderer->playback().starting_animation = "go";
    renderer->playback().set_data(std::move(data));
    return renderer;
  }

  engine::Loop loop_{engine::World::Get()};
};

constexpr const char* kRedUnderBlue = R"([
  {"name": "under", "bone": "root", "attachment": "red", "attachments": {"red": {"width": 40, "height": 40}}},
  {"name": "over", "bone": "root", "attachment": "blue", "attachments": {"blue": {"x": 20, "width": 40, "height": 40}}}])";
constexpr const char* kBlueUnderRed = R"([
  {"name": "over", "bone": "root", "attachment": "blue", "attachments": {"blue": {"x": 20, "width": 40, "height": 40}}},
  {"name": "under", "bone": "root", "attachment": "red", "attachments": {"red": {"width": 40, "height": 40}}}])";

// The camera sees 10 units of height on 100 pixels: 10 pixels a unit, the origin at (100, 50).
// The red square covers x 80..120, the blue one 100..140; they overlap on 100..120.
struct DrawOrderCase {
  const char* name;
  const char* slots;
  glm::ivec4 overlap;
};

class SkeletonDrawOrderTest : public SkeletonRenderTest,
                              public ::testing::WithParamInterface<DrawOrderCase> {};

TEST_P(SkeletonDrawOrderTest, TheLaterSlotCoversTheEarlierOne) {
  AddCamera("Camera");
  AddRenderer(Overlapping(GetParam().slots));
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 90, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 130, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 110, 50), GetParam().overlap));
  EXPECT_TRUE(NearColor(At(pixels, 100, 25), kBlack));  // above both
  EXPECT_TRUE(NearColor(At(pixels, 150, 50), kBlack));
}

INSTANTIATE_TEST_SUITE_P(Orders, SkeletonDrawOrderTest,
                         ::testing::Values(DrawOrderCase{"RedFirst", kRedUnderBlue, kBlue},
                                           DrawOrderCase{"BlueFirst", kBlueUnderRed, kRed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkeletonRenderTest, AnAttachmentKeySwitchesThePictureAndBonesMoveIt) {
  AddCamera("Camera");
  AddRenderer(Decode(R"({"atlas": "colours",
    "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
    "slots": [{"name": "s", "bone": "arm", "attachment": "red",
               "attachments": {"red": {"width": 20, "height": 20}, "green": {"width": 20, "height": 20}}}],
    "animations": {"go": {"bones": {"arm": {"translate": [{"time": 0.5, "x": 0, "y": 0, "curve": "stepped"}, {"time": 1, "x": 90, "y": 0}]}},
                          "slots": {"s": {"attachment": [{"time": 0.5, "name": "green"}]}}}}})"),
              {-5, 0, 0});
  loop_.StepFrames(3, 30);
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 50, 50), kRed));
  loop_.StepFrames(15, 30);  // 0.6 seconds: green, not moved yet
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 50, 50), kGreen));
  loop_.StepFrames(15, 30);  // past 1 second: 90 units right, 9 world units, at x 4
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 50, 50), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 140, 50), kGreen));
}

TEST_F(SkeletonRenderTest, TheRendererFollowsItsObjectAndTint) {
  AddCamera("Camera");
  auto* renderer = AddRenderer(Overlapping(kRedUnderBlue), {-5, 2, 0});
  renderer->color = {0.5f, 0.5f, 0.5f, 1};
  const auto pixels = Render();
  // Five units left and two up of the origin: red on x 30..70 (its right half under blue).
  EXPECT_TRUE(NearColor(At(pixels, 40, 30), {128, 0, 0, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 80, 30), {0, 0, 128, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kBlack));
}

TEST_F(SkeletonRenderTest, TheUiGraphicDrawsOnTheCanvasAtTheElementsPivot) {
  auto* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* object = SceneObject::Create("Effect", &canvas->transform());
  auto* layout = object->AddComponent<engine::RectLayout>();
  layout->size_offset = {40, 40};
  layout->anchored_position = {-50, 0};
  auto* image = object->AddComponent<engine::SkeletonImage>();
  image->playback().set_data(Overlapping(kRedUnderBlue));
  const auto pixels = Render();
  // The pivot sits 50 canvas units left of the centre: red on 30..70, blue on 50..90.
  EXPECT_TRUE(NearColor(At(pixels, 40, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 60, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 80, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 60, 20), kBlack));
}

}  // namespace
