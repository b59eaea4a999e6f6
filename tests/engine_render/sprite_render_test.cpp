#include <gtest/gtest.h>

#include "engine/render/sprite_renderer.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using engine::SceneObject;
using engine::SpriteRenderer;
using render_testing::kBlack;
using render_testing::kBlue;
using render_testing::kRed;
using render_testing::NearColor;

constexpr glm::vec4 kRedTint{1, 0, 0, 1};
constexpr glm::vec4 kBlueTint{0, 0, 1, 1};

class SpriteRenderTest : public render_testing::RenderTest {
 protected:
  // A sprite of `color`, `units` wide and high, at (x, y).
  SpriteRenderer* AddSprite(const std::string& name, const glm::vec4& color, float x = 0,
                            float y = 0, float units = 2) {
    auto* object = SceneObject::Create(name);
    object->transform().set_position({x, y, 0});
    auto* renderer = object->AddComponent<SpriteRenderer>();
    // The texture is 4 texels wide, so 4 / units gives the wanted size: 2 units need 2 pixels per
    // unit. `units` must not be zero.
    renderer->sprite = WholeSprite(SolidTexture(color), 4 / units);
    return renderer;
  }
  // The first column of row y, from the left, whose pixel is `color`; -1 when none is.
  static int FirstColumn(const engine::Pixels& pixels, int y, const glm::ivec4& color) {
    // Matches within NearColor's default tolerance, so an edge pixel blended with the background
    // is passed over.
    for (int x = 0; x < pixels.width; ++x)
      if (NearColor(At(pixels, x, y), color)) return x;
    return -1;
  }
};

// The camera sees 10 units of height on 100 pixels: 10 pixels a unit, the origin at (100, 50).
TEST_F(SpriteRenderTest, AQuadShowsItsColourAtItsCentreAndNothingAround) {
  AddCamera("Camera");
  AddSprite("Red", kRedTint);
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 91, 41), kRed));  // inside the 20-pixel square
  EXPECT_TRUE(NearColor(At(pixels, 100, 35), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 115, 50), kBlack));
  EXPECT_EQ(FirstColumn(pixels, 50, kRed), 90);
}

TEST_F(SpriteRenderTest, PositionAndTintPlaceAndColourTheQuad) {
  AddCamera("Camera");
  auto* sprite = AddSprite("Grey", {1, 1, 1, 1}, 5, 2);
  // The texture is white, so the pixel shows the tint alone. 0.5 * 255 is 127.5, and the tolerance
  // accepts either rounding.
  sprite->color = {0.5f, 0.5f, 0.5f, 1};
  const auto pixels = Render();
  // Five units right and two up: (150, 30) from the top-left.
  EXPECT_TRUE(NearColor(At(pixels, 150, 30), {128, 128, 128, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kBlack));
}

// The numbers in a case run: red layer, red order, blue layer, blue order, red z, blue z.
struct OrderCase {
  const char* name;
  int red_layer, red_order, blue_layer, blue_order;
  float red_z, blue_z;
  glm::ivec4 on_top;
};

class SpriteOrderTest : public SpriteRenderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SpriteOrderTest, DecidesWhichQuadCoversTheOther) {
  const OrderCase& c = GetParam();
  AddCamera("Camera");
  auto* red = AddSprite("Red", kRedTint);
  auto* blue = AddSprite("Blue", kBlueTint);
  red->sorting_layer = c.red_layer;
  red->sorting_order = c.red_order;
  blue->sorting_layer = c.blue_layer;
  blue->sorting_order = c.blue_order;
  red->transform().set_position({0, 0, c.red_z});
  blue->transform().set_position({0, 0, c.blue_z});
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), c.on_top));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOrderTest,
    ::testing::Values(OrderCase{"HigherOrderCoversLower", 0, 1, 0, 0, 0, 0, kRed},
                      OrderCase{"LowerOrderIsCovered", 0, 0, 0, 1, 0, 0, kBlue},
                      OrderCase{"HigherLayerBeatsHigherOrder", 1, 0, 0, 9, 0, 0, kRed},
                      OrderCase{"EqualOrderNearerCovers", 0, 0, 0, 0, -1, 1, kRed},
                      OrderCase{"OrderBeatsDistance", 0, 0, 0, 1, -1, 1, kBlue},
                      OrderCase{"FullTieLaterCreatedCovers", 0, 0, 0, 0, 0, 0, kBlue}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteRenderTest, FlipMirrorsTheTexture) {
  AddCamera("Camera");
  auto texture = SolidTexture(kRedTint);
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x) texture->SetPixel(x, y, kBlueTint);
  texture->filter = engine::FilterMode::Point;
  texture->Apply();
  auto* object = SceneObject::Create("Half");
  auto* sprite = object->AddComponent<SpriteRenderer>();
  sprite->sprite = WholeSprite(texture, 2);  // 2 units, 20 pixels
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 95, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 105, 50), kBlue));
  sprite->flip_x = true;
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 95, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 105, 50), kRed));
}

TEST_F(SpriteRenderTest, CullingMaskHidesLayersTheCameraDoesNotSee) {
  auto* camera = AddCamera("Camera");
  auto* red = AddSprite("Red", kRedTint);
  red->scene_object()->layer = 3;
  camera->culling_mask = ~(1 << 3);
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kBlack));
  camera->culling_mask = 1 << 3;
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kRed));
}

TEST_F(SpriteRenderTest, DisabledRenderersAndInactiveObjectsDrawNothing) {
  AddCamera("Camera");
  auto* red = AddSprite("Red", kRedTint);
  red->enabled = false;
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kBlack));
  red->enabled = true;
  red->scene_object()->SetActive(false);
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kBlack));
}

TEST_F(SpriteRenderTest, AViewportMovedByFiveThousandthsMovesThePictureByOnePixel) {
  auto* camera = AddCamera("Camera");
  AddSprite("Red", kRedTint);
  const int before = FirstColumn(Render(), 50, kRed);
  camera->viewport.x = 0.005f;  // of 200 pixels
  const int after = FirstColumn(Render(), 50, kRed);
  EXPECT_EQ(before, 90);
  EXPECT_EQ(after, before + 1);
}

TEST_F(SpriteRenderTest, AViewportRectangleDrawsIntoItsPartOfTheScreen) {
  auto* camera = AddCamera("Camera");
  camera->viewport = {0.5f, 0, 0.5f, 1};
  camera->background_color = {0, 1, 0, 1};
  AddSprite("Red", kRedTint);
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 20, 50), kBlack));             // outside: the empty screen
  EXPECT_TRUE(NearColor(At(pixels, 180, 10), {0, 255, 0, 255}));  // the camera's background
  EXPECT_TRUE(NearColor(At(pixels, 150, 50), kRed));              // the centre of its half
}

TEST_F(SpriteRenderTest, CamerasDrawInDepthOrderAndClearAsTheirFlagsSay) {
  auto* back = AddCamera("Back");
  back->background_color = {0, 1, 0, 1};
  back->culling_mask = 1 << 0;
  auto* front = AddCamera("Front");
  front->depth = 1;
  front->clear_flags = engine::ClearFlags::Depth;
  front->culling_mask = 1 << 1;
  AddSprite("Red", kRedTint, -5);
  auto* blue = AddSprite("Blue", kBlueTint, 5);
  blue->scene_object()->layer = 1;
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 50, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 150, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 100, 10), {0, 255, 0, 255}));  // the back camera's clear stays
}

TEST_F(SpriteRenderTest, APerspectiveCameraShrinksWithDistance) {
  auto* camera = AddCamera("Camera");
  camera->orthographic = false;
  camera->field_of_view = 60;
  AddSprite("Near", kRedTint, 0, 0, 2);
  const auto pixels = Render();
  // 2 units at 10 units' distance: 2 / (2 * 10 * tan 30°) of 100 pixels, about 17 pixels.
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kRed));
  const int left = FirstColumn(pixels, 50, kRed);
  EXPECT_NEAR(100 - left, 8.66, 1.0);
}

TEST_F(SpriteRenderTest, QuadsSharingTextureAndMaterialBatchIntoOneDrawCall) {
  AddCamera("Camera");
  auto red = WholeSprite(SolidTexture(kRedTint), 10);
  auto blue = WholeSprite(SolidTexture(kBlueTint), 10);
  for (int i = 0; i < 10; ++i) {
    auto* sprite = SceneObject::Create("Red")->AddComponent<SpriteRenderer>();
    sprite->sprite = red;
    sprite->transform().set_position({i - 5.0f, 0, 0});
  }
  Render();
  EXPECT_EQ(renderer_->draw_calls(), 1);
  // Interleaving a second texture by sorting order makes every change a call of its own.
  for (int i = 0; i < 3; ++i) {
    auto* sprite = SceneObject::Create("Blue")->AddComponent<SpriteRenderer>();
    sprite->sprite = blue;
    sprite->sorting_order = 2 * i + 1;
    sprite->transform().set_position({i - 2.0f, 2, 0});
  }
  int order = 0;
  for (auto* drawable : engine::Drawable::All())
    if (auto* sprite = dynamic_cast<SpriteRenderer*>(drawable); sprite->sprite == red)
      sprite->sorting_order = 2 * std::min(order++, 3);
  Render();
  // red 0 | blue 1 | red 2 | blue 3 | red 4 | blue 5 | red 6 (the rest of the reds)
  EXPECT_EQ(renderer_->draw_calls(), 7);
}

}  // namespace
