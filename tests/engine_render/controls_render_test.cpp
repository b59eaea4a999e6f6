// The default controls as the player sees them: the state tints, the slider's fill and handle
// and the toggle's checkmark in pixels of offscreen frames (saved under build/tests/render).
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/toggle.h"
#include "engine/world.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using engine::SceneObject;
using render_testing::kBlack;
using render_testing::kWhite;
using render_testing::NearColor;

constexpr glm::ivec4 kFace{237, 237, 237, 255};
constexpr glm::ivec4 kAccent{51, 140, 242, 255};
constexpr glm::ivec4 kTrack{89, 89, 97, 255};

// Controls on a 200 x 100 canvas; picture rows count down from the top.
class ControlsRenderTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    engine::Device::Get().set_screen_size(kWidth, kHeight);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  SceneObject* canvas = nullptr;
};

TEST_F(ControlsRenderTest, AButtonShowsItsStateAsATintOfItsFace) {
  // 160 x 30 in the middle: x 20..180, rows 35..65.
  auto* button = engine::CreateButton(*canvas, "Sure", "确定");
  button->colors.pressed = {1, 0.5f, 0.5f, 1};
  struct Step {
    const char* what;
    void (*act)(engine::Button&);
    glm::ivec4 face;
  };
  const Step steps[] = {
      {"normal", [](engine::Button&) {}, kFace},
      {"highlighted", [](engine::Button& b) { b.HandlePointerEnter(); }, {228, 228, 228, 255}},
      {"pressed", [](engine::Button& b) { b.HandlePointerDown(); }, {237, 119, 119, 255}},
      {"disabled", [](engine::Button& b) { b.set_interactable(false); }, {92, 92, 92, 255}},
  };
  for (const Step& step : steps) {
    step.act(*button);
    const auto pixels = Render();
    EXPECT_TRUE(NearColor(At(pixels, 25, 40), step.face)) << step.what;
    EXPECT_TRUE(NearColor(At(pixels, 10, 40), kBlack)) << step.what;
  }
}

TEST_F(ControlsRenderTest, ASlidersFillAndHandleFollowItsValue) {
  // 160 x 20 in the middle: x 20..180; the handle (20 wide) slides over x 30..170.
  auto* slider = engine::CreateSlider(*canvas, "Volume");
  slider->set_max_value(100);
  struct Case {
    float value;
    int handle_x;
  };
  for (const Case c : {Case{0, 30}, Case{50, 100}, Case{100, 170}}) {
    slider->set_value(c.value);
    const auto pixels = Render();
    EXPECT_TRUE(NearColor(At(pixels, c.handle_x, 42), kFace)) << c.value << ": handle";
    if (c.handle_x - 12 > 22) {
      EXPECT_TRUE(NearColor(At(pixels, c.handle_x - 12, 50), kAccent)) << c.value << ": fill";
    }
    if (c.handle_x + 12 < 178) {
      EXPECT_TRUE(NearColor(At(pixels, c.handle_x + 12, 50), kTrack)) << c.value << ": track";
    }
    EXPECT_TRUE(NearColor(At(pixels, c.handle_x + 12, 42), kBlack)) << c.value << ": bar edge";
  }
}

TEST_F(ControlsRenderTest, AToggleShowsItsCheckmarkOnlyWhileOn) {
  // The box is 20 x 20 at x 20..40, rows 40..60; the checkmark the middle 12 x 12.
  auto* toggle = engine::CreateToggle(*canvas, "Remember", "记住密码");
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 30, 50), kAccent));
  EXPECT_TRUE(NearColor(At(pixels, 22, 42), kFace));
  toggle->HandlePointerClick();
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 30, 50), kFace));
}

constexpr glm::ivec4 kInk{51, 51, 51, 255};
constexpr glm::ivec4 kHint{140, 140, 140, 255};

// A 160 x 30 field in the middle: x 20..180, rows 35..65; its text starts at x 29.
class InputFieldRenderTest : public ControlsRenderTest {
 protected:
  void SetUp() override {
    ControlsRenderTest::SetUp();
    field = engine::CreateInputField(*canvas, "Account", "请输入账号");
  }
  // The ink of the text row, left of x = 175 (the caret counts as ink).
  int InkRight(const engine::Pixels& pixels) {
    return RightmostNear(pixels, 25, 38, 175, 62, kInk);
  }
  engine::InputField* field = nullptr;

  // Counts the pixels of a rectangle (x0..x1, rows y0..y1 from the top) near `color`.
  static int CountNear(const engine::Pixels& pixels, int x0, int y0, int x1, int y1,
                       glm::ivec4 color, int tolerance = 40) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (NearColor(At(pixels, x, y), color, tolerance)) ++count;
    return count;
  }

  // The rightmost column of a rectangle that has a pixel near `color`, or -1.
  static int RightmostNear(const engine::Pixels& pixels, int x0, int y0, int x1, int y1,
                           glm::ivec4 color, int tolerance = 40) {
    for (int x = x1 - 1; x >= x0; --x)
      if (CountNear(pixels, x, y0, x + 1, y1, color, tolerance) > 0) return x;
    return -1;
  }
};

TEST_F(InputFieldRenderTest, ThePlaceholderShowsUntilTextIsTypedAndTheCaretFollowsTheText) {
  auto pixels = Render();
  // The placeholder's last characters lie right of where the typed text will end.
  EXPECT_GT(CountNear(pixels, 90, 38, 120, 62, kHint), 20) << "the placeholder";
  EXPECT_TRUE(NearColor(At(pixels, 170, 40), kWhite));
  field->ActivateInputField();
  pixels = Render();
  const int empty_caret = InkRight(pixels);
  EXPECT_GE(empty_caret, 27);
  EXPECT_LE(empty_caret, 31) << "the caret of an empty field stands at the text's start";
  field->InsertText("玩家01");
  pixels = Render();
  EXPECT_EQ(CountNear(pixels, 90, 38, 120, 62, kHint), 0) << "no placeholder with text";
  const int after_text = InkRight(pixels);
  EXPECT_GT(after_text, empty_caret + 30) << "the caret moved past the text";
  field->MoveHome(false);
  pixels = Render();
  // The caret is back at the start: the ink left of the text's first glyph is the caret.
  EXPECT_GT(CountNear(pixels, 27, 40, 31, 60, kInk), 10);
}

TEST_F(InputFieldRenderTest, APasswordIsDrawnAsStarsOfTheSameCount) {
  field->set_content_type(engine::InputField::ContentType::Password);
  field->set_text("密码密码");
  const auto masked = Render();
  field->set_content_type(engine::InputField::ContentType::Standard);
  field->set_text("****");
  const auto stars = Render();
  EXPECT_EQ(CountNear(masked, 25, 38, 175, 62, kInk), CountNear(stars, 25, 38, 175, 62, kInk));
  EXPECT_GT(CountNear(masked, 25, 38, 175, 62, kInk), 10);
}

TEST_F(InputFieldRenderTest, TheCompositionIsDrawnAtTheCaretAndASelectionIsHighlighted) {
  field->ActivateInputField();
  field->InsertText("ab");
  field->MoveLeft(false);
  const int before = InkRight(Render());
  field->SetComposition("你好", 2);
  const int composing = InkRight(Render());
  EXPECT_GT(composing, before + 20) << "the composed characters widen the shown text";
  field->SetComposition("", 0);
  field->SelectAll();
  const auto selected = Render();
  EXPECT_GT(CountNear(selected, 25, 38, 175, 62, {194, 219, 255, 255}, 12), 40)
      << "the selection's band";
}

TEST_F(InputFieldRenderTest, APressPlacesTheCaretAtTheNearestCharacterAndADragSelects) {
  field->set_text("你好ab");
  // Screen positions count up from the bottom; the text's line runs through y = 50.
  struct Case {
    float x;
    int caret;
  };
  for (const Case c : {Case{10, 0}, Case{31, 0}, Case{70, 3}, Case{175, 4}}) {
    field->HandlePointerDown({c.x, 50});
    field->HandlePointerUp();
    EXPECT_TRUE(field->is_focused());
    EXPECT_EQ(field->caret_position(), c.caret) << c.x;
  }
  field->HandlePointerDown({31, 50});
  field->HandleDrag({48, 52});
  EXPECT_EQ(field->selected_text(), "你");
  field->HandleDrag({175, 52});
  EXPECT_EQ(field->selected_text(), "你好ab");
  field->HandlePointerUp();
  const auto pixels = Render();
  EXPECT_GT(CountNear(pixels, 25, 38, 175, 62, {194, 219, 255, 255}, 12), 100);
}

// An element of `size` at the top of `parent`'s rectangle, `top` units down, in `color`.
engine::Image* Band(SceneObject& parent, const char* name, float top, float height,
                    const glm::vec4& color) {
  auto* object = SceneObject::Create(name, &parent.transform());
  auto* layout = object->AddComponent<engine::RectLayout>();
  layout->anchor_min = {0, 1};
  layout->anchor_max = {1, 1};
  layout->pivot = {0.5f, 1};
  layout->size_offset = {0, height};
  layout->anchored_position = {0, -top};
  auto* image = object->AddComponent<engine::Image>();
  image->color = color;
  return image;
}

TEST_F(ControlsRenderTest, AMaskClipsItsChildrenToItsRectangleAndMasksNest) {
  // A 100 x 40 masked box in the middle (x 50..150, rows 30..70) with a red child twice as tall
  // and a nested masked box whose blue child pokes out on the right.
  auto* box = Band(*canvas, "Box", 30, 40, {0.2f, 0.2f, 0.2f, 1});
  box->scene_object()->GetComponent<engine::RectLayout>()->size_offset = {-100, 40};
  box->scene_object()->AddComponent<engine::RectMask>();
  auto* tall = Band(*box->scene_object(), "Tall", -20, 80, {1, 0, 0, 1});
  tall->scene_object()->GetComponent<engine::RectLayout>()->size_offset = {-60, 80};
  auto* inner = Band(*box->scene_object(), "Inner", 10, 20, {0, 0, 0, 0});
  inner->scene_object()->GetComponent<engine::RectLayout>()->anchored_position = {60, -10};
  inner->scene_object()->AddComponent<engine::RectMask>();
  auto* wide = Band(*inner->scene_object(), "Wide", 0, 20, {0, 0, 1, 1});
  wide->scene_object()->GetComponent<engine::RectLayout>()->size_offset = {100, 20};
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 32), {255, 0, 0, 255})) << "inside the mask";
  EXPECT_TRUE(NearColor(At(pixels, 100, 27), kBlack)) << "above the mask: cut";
  EXPECT_TRUE(NearColor(At(pixels, 100, 73), kBlack)) << "below the mask: cut";
  EXPECT_TRUE(NearColor(At(pixels, 140, 50), {0, 0, 255, 255})) << "inside both masks";
  EXPECT_TRUE(NearColor(At(pixels, 155, 50), kBlack)) << "outside the outer mask";
  box->scene_object()->GetComponent<engine::RectMask>()->enabled = false;
  inner->scene_object()->GetComponent<engine::RectMask>()->enabled = false;
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 27), {255, 0, 0, 255})) << "no mask, no cut";
}

TEST_F(ControlsRenderTest, AScrollViewShowsTheScrolledPartOfItsContentOnly) {
  // A 160 x 80 view (x 20..180, rows 10..90) over three bands of 40; the bar on the right.
  auto* scroll = engine::CreateScrollView(*canvas, "List", {0, 0}, {160, 80}, 120);
  SceneObject& content = *scroll->content()->scene_object();
  Band(content, "Red", 0, 40, {1, 0, 0, 1});
  Band(content, "Green", 40, 40, {0, 1, 0, 1});
  Band(content, "Blue", 80, 40, {0, 0, 1, 1});
  constexpr glm::ivec4 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 12), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 100, 88), kGreen));
  EXPECT_TRUE(NearColor(At(pixels, 100, 95), kBlack)) << "blue is below the view: cut";
  EXPECT_TRUE(NearColor(At(pixels, 175, 20), kFace)) << "the bar's handle at the top";
  scroll->HandleScroll({0, -1});  // 20 units down the list
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 12), kRed));
  EXPECT_TRUE(NearColor(At(pixels, 100, 32), kGreen));
  EXPECT_TRUE(NearColor(At(pixels, 100, 88), kBlue));
  EXPECT_TRUE(NearColor(At(pixels, 100, 5), kBlack)) << "red above the view: cut";
  scroll->set_normalized_position({0, 0});
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 12), kGreen));
  EXPECT_TRUE(NearColor(At(pixels, 175, 85), kFace)) << "the bar's handle at the bottom";
}

TEST_F(InputFieldRenderTest, ALongTextStaysInsideTheField) {
  field->set_text("一二三四五六七八九十一二三四五六七八九十");
  const auto pixels = Render();
  EXPECT_GT(CountNear(pixels, 150, 38, 171, 62, kInk), 10) << "the text runs to the edge";
  EXPECT_EQ(CountNear(pixels, 172, 38, 200, 62, kInk), 0) << "and no further";
}

TEST_F(InputFieldRenderTest, TheTextSlidesToKeepTheCaretInView) {
  field->set_text("一二三四五六七八九十一二三四五六七八九十");
  field->ActivateInputField();  // the caret at the end, far past the field's edge
  auto pixels = Render();
  const int caret = InkRight(pixels);
  EXPECT_GE(caret, 165);
  EXPECT_LE(caret, 171) << "the caret at the field's right edge";
  field->MoveHome(false);
  pixels = Render();
  EXPECT_GT(CountNear(pixels, 27, 40, 31, 60, kInk), 10) << "back at the start: the caret";
  field->set_text("短");
  field->MoveEnd(false);
  pixels = Render();
  EXPECT_LE(InkRight(pixels), 50) << "a short text starts at the field's start again";
  EXPECT_GT(CountNear(pixels, 31, 40, 45, 60, kInk), 10) << "its character in view";
}

}  // namespace
