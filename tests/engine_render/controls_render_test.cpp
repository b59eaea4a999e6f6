// The default controls as the player sees them: the state tints, the slider's fill and handle
// and the toggle's checkmark in pixels of offscreen frames (saved under build/tests/render).
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using engine::SceneObject;
using render_testing::NearColor;

constexpr glm::ivec4 kBlack{0, 0, 0, 255};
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

}  // namespace
