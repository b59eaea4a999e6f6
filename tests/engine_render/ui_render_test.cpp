#include <gtest/gtest.h>

#include "engine/render/render_surface.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using engine::Image;
using engine::RectLayout;
using engine::SceneObject;
using render_testing::kBlack;
using render_testing::kBlue;
using render_testing::kRed;
using render_testing::NearColor;

// UI on a 200 x 100 screen. Canvas units are pixels unless a scaler says otherwise; y counts
// up from the bottom in the layout and down from the top in the picture.
class UiRenderTest : public render_testing::RenderTest {
 protected:
  SceneObject* AddCanvas() {
    auto* object = SceneObject::Create("Canvas");
    object->AddComponent<engine::Canvas>();
    return object;
  }
  // A child element at anchors `min`..`max` with size offsets `size`, showing `color`.
  static Image* AddImage(SceneObject& parent, const std::string& name, glm::vec2 min, glm::vec2 max,
                         glm::vec2 size, const glm::vec4& color) {
    auto* object = SceneObject::Create(name, &parent.transform());
    auto* layout = object->AddComponent<RectLayout>();
    layout->anchor_min = min;
    layout->anchor_max = max;
    layout->size_offset = size;
    auto* image = object->AddComponent<Image>();
    image->color = color;
    return image;
  }
};

TEST_F(UiRenderTest, AnImageFillsItsRectangle) {
  auto* canvas = AddCanvas();
  // 40 x 20 around the centre, moved 30 right and 10 up; its pivot at the bottom-left.
  auto* image = AddImage(*canvas, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {1, 0, 0, 1});
  auto* layout = image->scene_object()->GetComponent<RectLayout>();
  layout->anchored_position = {30, 10};
  layout->pivot = {0, 0};
  const auto pixels = Render();
  // Covers x 130..170 and y 60..80 from the bottom: rows 20..40 from the top.
  EXPECT_TRUE(NearColor(At(pixels, 131, 39), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 168, 21), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 128, 30), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 150, 41), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kBlack));
}

TEST_F(UiRenderTest, TheTransformMovesTurnsAndStretchesAnElementWithItsChildren) {
  auto* canvas = AddCanvas();
  // 40 x 20 around the centre (x 80..120, y 40..60 from the bottom), a child filling it.
  auto* box = AddImage(*canvas, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {1, 0, 0, 1});
  AddImage(*box->scene_object(), "Inner", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0, 1, 1});
  engine::Transform& t = box->transform();
  t.set_local_position({30, 10, 0});  // x 110..150, y 50..70: rows 30..50 from the top
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 112, 40), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 148, 32), kBlue));  // the child moved along
  EXPECT_TRUE(NearColor(At(pixels, 100, 55), kBlack));
  // A quarter turn about z, counter-clockwise, stands it upright about its pivot: x 120..140,
  // y 40..80, the child's right half now on top.
  t.set_local_euler_angles({0, 0, 90});
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 130, 25), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 130, 55), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 145, 40), kBlack));
  // Turned 60 degrees about y it is half as wide; scaled by 2 in y twice as high.
  t.set_local_euler_angles({0, 60, 0});
  t.set_local_scale({1, 2, 1});
  pixels = Render();  // x 120..140, y 40..80
  EXPECT_TRUE(NearColor(At(pixels, 122, 22), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 138, 58), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 143, 40), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 117, 40), kBlack));
}

TEST_F(UiRenderTest, StretchedAnchorsFollowTheParentAndChildrenNestInside) {
  auto* canvas = AddCanvas();
  auto* left = AddImage(*canvas, "Left", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0, 1, 1});
  // Inside the left half: its right quarter, inset by 5 units on every side.
  AddImage(*left->scene_object(), "Inner", {0.75f, 0}, {1, 1}, {-10, -10}, {1, 0, 0, 1});
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 10, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 87, 50), kRed));  // 75 + 5 .. 100 - 5
  EXPECT_TRUE(NearColor(At(pixels, 87, 2), kBlue));  // the inset at the top
  EXPECT_TRUE(NearColor(At(pixels, 150, 50), kBlack));
}

TEST_F(UiRenderTest, LaterSiblingsDrawOnTopAndReorderingChangesThat) {
  auto* canvas = AddCanvas();
  auto* red = AddImage(*canvas, "Red", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 40}, {1, 0, 0, 1});
  AddImage(*canvas, "Blue", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 40}, {0, 0, 1, 1});
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kBlue));
  red->transform().SetAsLastSibling();
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kRed));
  red->scene_object()->SetActive(false);
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), kBlue));
}

TEST_F(UiRenderTest, TheScalerSizesTheCanvasFromItsReferenceResolution) {
  auto* canvas = AddCanvas();
  auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
  scaler->reference_resolution = {400, 200};  // twice the screen: half a pixel per unit
  scaler->match = 1;
  AddImage(*canvas, "Box", {0, 0}, {0, 0}, {100, 100}, {1, 0, 0, 1})
      ->scene_object()
      ->GetComponent<RectLayout>()
      ->pivot = {0, 0};
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 48, 52), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 52, 52), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 48, 48), kBlack));
}

TEST_F(UiRenderTest, ASlicedImageKeepsItsBorderAndStretchesTheMiddle) {
  // 12 x 12: a red frame 4 pixels wide around a blue middle.
  auto texture = SolidTexture({1, 0, 0, 1}, 12, 12);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) texture->SetPixel(x, y, {0, 0, 1, 1});
  texture->filter = engine::FilterMode::Point;
  texture->Apply();
  auto sprite = WholeSprite(texture, 100);
  sprite->set_border({4, 4, 4, 4});
  auto* canvas = AddCanvas();
  auto* image = AddImage(*canvas, "Frame", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 60}, {1, 1, 1, 1});
  image->sprite = sprite;
  image->type = Image::Type::Sliced;
  auto pixels = Render();
  // The rectangle spans x 50..150, rows 20..80; the frame stays 4 pixels wide.
  EXPECT_TRUE(NearColor(At(pixels, 51, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 53, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 55, 50), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 100, 21), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 100, 25), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), kBlue));
  // Simple stretches the whole sprite: the frame grows with the rectangle.
  image->type = Image::Type::Simple;
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 55, 50), kRed));
}

TEST_F(UiRenderTest, ARawImageShowsItsTextureWindow) {
  auto texture = SolidTexture({1, 0, 0, 1}, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x) texture->SetPixel(x, y, {0, 0, 1, 1});
  texture->filter = engine::FilterMode::Point;
  texture->Apply();
  auto* canvas = AddCanvas();
  auto* object = SceneObject::Create("Raw", &canvas->transform());
  object->AddComponent<RectLayout>()->size_offset = {40, 40};
  auto* raw = object->AddComponent<engine::RawImage>();
  raw->texture = texture;
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 90, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 110, 50), kBlue));
  raw->uv_rect = {{0.5f, 0}, {1, 1}};
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 90, 50), kBlue));
}

TEST_F(UiRenderTest, ASliderFillSpansTheValuesShareOfTheBar) {
  auto* canvas = AddCanvas();
  auto* bar = AddImage(*canvas, "Bar", {0, 0.5f}, {1, 0.5f}, {0, 20}, {0, 0, 1, 1});
  auto* fill = AddImage(*bar->scene_object(), "Fill", {0, 0}, {0.1f, 1}, {0, 0}, {1, 0, 0, 1});
  auto* slider = bar->scene_object()->AddComponent<engine::Slider>();
  slider->set_fill_rect(fill->scene_object()->GetComponent<RectLayout>());
  slider->set_value(0.5f);
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 98, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 102, 50), kBlue));
}

TEST_F(UiRenderTest, ACameraSpaceCanvasDrawsInsideItsCamerasViewport) {
  auto* camera = AddCamera("Camera");
  camera->viewport = {0.5f, 0, 0.5f, 1};
  camera->background_color = {0, 1, 0, 1};
  auto* canvas = AddCanvas();
  auto* settings = canvas->GetComponent<engine::Canvas>();
  settings->mode = engine::Canvas::Mode::CameraSpace;
  settings->camera = camera;
  settings->plane_distance = 5;
  // The canvas is the viewport's 100 x 100 pixels; the image fills its left half.
  AddImage(*canvas, "Half", {0, 0}, {0.5f, 1}, {0, 0}, {1, 0, 0, 1});
  const auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 20, 50), kBlack));
  EXPECT_TRUE(NearColor(At(pixels, 120, 50), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 180, 50), {0, 255, 0, 255}));
}

}  // namespace
