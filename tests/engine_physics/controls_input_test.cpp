// The controls driven the way the player drives them: pointer, keys, typed text and the input
// method's composition injected as input at the controls' screen positions, through the UI's
// event system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/input_feed.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_events.h"
#include "tests/engine_physics/journal.h"

namespace {

using engine::SceneObject;
using Kind = engine::InputEvent::Kind;

// An overlay canvas over an 800 x 600 screen; controls are centred at the given offsets from the
// screen's centre (400, 300).
class ControlsInputTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  ControlsInputTest() {
    engine::Device::Get().set_screen_size(800, 600);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  ~ControlsInputTest() override { engine::UiEvents::Get().Reset(); }

  void Step(const engine::InputEvent& event) {
    engine::Deliver(event);
    Frame();
  }
  void Down(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::PointerDown, at)); }
  void Move(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::PointerMove, at)); }
  void Up(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::PointerUp, at)); }
  void Tap(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::Tap, at)); }
  void Key(engine::Key key) {
    engine::InjectKey(key, true);
    Frame();
    engine::InjectKey(key, false);
    Frame();
  }
  void Type(const std::string& text) {
    engine::InjectText(text);
    Frame();
  }

  SceneObject* canvas;
  std::vector<std::string> events;
};

TEST_F(ControlsInputTest, AButtonClicksOnATapOverItAndNotWhenThePressLeavesIt) {
  // x 320..480, y 285..315.
  auto* button = engine::CreateButton(*canvas, "Sure", "确定");
  button->onClick.AddListener([this] { events.push_back("click"); });
  auto* face = button->scene_object()->GetComponent<engine::Image>();
  Tap({400, 300});
  EXPECT_EQ(events, std::vector<std::string>{"click"});
  Tap({600, 300});
  Down({330, 290});
  EXPECT_EQ(face->tint, button->colors.pressed) << "pressed while held";
  Move({600, 300});
  EXPECT_EQ(face->tint, button->colors.normal) << "the pointer left it";
  Up({600, 300});
  button->set_interactable(false);
  Tap({400, 300});
  EXPECT_EQ(events, std::vector<std::string>{"click"}) << "only the first tap clicks";
}

TEST_F(ControlsInputTest, ASliderFollowsAPressAndADragAlongItsBar) {
  // 160 x 20 at x 320..480; the handle slides over x 330..470.
  auto* slider = engine::CreateSlider(*canvas, "Volume");
  slider->set_max_value(100);
  slider->set_whole_numbers(true);
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Down({365, 300});
  Move({367, 300});  // at once, below the drag threshold
  Move({435, 305});
  Up({435, 305});
  Move({470, 300});  // released: no more change
  EXPECT_EQ(values, (std::vector<float>{25, 26, 75}));
}

TEST_F(ControlsInputTest, TogglesFlipOnATapAndAGroupKeepsOneOn) {
  auto* group = canvas->AddComponent<engine::ToggleGroup>();
  auto* a = engine::CreateToggle(*canvas, "A", "记住密码", {0, 50});
  auto* b = engine::CreateToggle(*canvas, "B", "自动登录", {0, -50});
  a->set_group(group);
  b->set_is_on(false);
  b->set_group(group);
  b->onValueChanged.AddListener([&](bool on) { events.push_back(on ? "b on" : "b off"); });
  // B's box: x 320..340, y 240..260.
  Tap({330, 250});
  EXPECT_TRUE(b->is_on());
  EXPECT_FALSE(a->is_on());
  Tap({330, 250});
  EXPECT_TRUE(b->is_on()) << "switching off is not allowed in the group";
  EXPECT_EQ(events, std::vector<std::string>{"b on"});
}

TEST_F(ControlsInputTest, AnInputFieldIsEditedWithTappedCaretKeysTextAndComposition) {
  // x 320..480, y 285..315; its text starts at x 329.
  auto* field = engine::CreateInputField(*canvas, "Account", "请输入账号");
  auto* sure = engine::CreateButton(*canvas, "Sure", "确定", {0, -100});
  field->onValueChanged.AddListener([this](const std::string& t) { events.push_back(t); });
  field->onEndEdit.AddListener([this](const std::string& t) { events.push_back("end " + t); });
  Tap({400, 300});
  ASSERT_TRUE(field->is_focused());
  EXPECT_EQ(engine::UiEvents::Get().selected(), field->scene_object());
  Type("ab");  // one frame's typing: one change
  engine::InjectComposition("ni", 2);
  Frame();
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(field->text_component()->text, "abni");
  engine::InjectComposition("", 0);
  Type("你");
  EXPECT_EQ(field->text(), "ab你");
  Key(engine::Key::Left);
  Key(engine::Key::Backspace);
  EXPECT_EQ(field->text(), "a你");
  engine::InjectKey(engine::Key::Shift, true);
  Key(engine::Key::Home);
  engine::InjectKey(engine::Key::Shift, false);
  Frame();
  EXPECT_EQ(field->selected_text(), "a");
  Type("x");
  EXPECT_EQ(field->text(), "x你");
  Tap({330, 300});  // the caret to the start
  EXPECT_EQ(field->caret_position(), 0);
  Key(engine::Key::Enter);
  EXPECT_FALSE(field->is_focused());
  Tap({400, 300});
  Type("1");
  Tap({400, 200});  // pressing the button takes the selection: the edit ends
  EXPECT_EQ(engine::UiEvents::Get().selected(), sure->scene_object());
  EXPECT_EQ(events,
            (std::vector<std::string>{"ab", "ab你", "a你", "x你", "end x你", "x你1", "end x你1"}));
}

TEST_F(ControlsInputTest, AScrollViewIsDraggedOverItsButtonsAndScrolledByTheWheel) {
  // A 160 x 200 view at x 320..480, y 200..400 over content 400 high; a button in its content.
  auto* scroll = engine::CreateScrollView(*canvas, "List");
  scroll->inertia = false;
  auto* item = engine::CreateButton(*scroll->content()->scene_object(), "Item", "第一项");
  item->onClick.AddListener([this] { events.push_back("item"); });
  item->scene_object()->GetComponent<engine::RectLayout>()->anchored_position = {0, 150};
  // The item sits 150 above the content's centre: y 335..365 on the screen, x 315..475.
  Tap({400, 350});
  EXPECT_EQ(events, std::vector<std::string>{"item"});
  Down({400, 350});
  Move({400, 370});
  Move({400, 410});
  Up({400, 410});
  EXPECT_FLOAT_EQ(scroll->content()->anchored_position.y, 60);
  EXPECT_EQ(events, std::vector<std::string>{"item"}) << "a drag is no click";
  // The item now reaches y 395..425, past the view's top (400): the part cut off takes no tap.
  Tap({400, 410});
  EXPECT_EQ(events, std::vector<std::string>{"item"});
  Tap({400, 398});
  EXPECT_EQ(events, (std::vector<std::string>{"item", "item"}));
  engine::InjectPointerMove({400, 300});
  engine::InjectScroll({0, -1});
  Frame();
  EXPECT_FLOAT_EQ(scroll->content()->anchored_position.y, 80);
}

}  // namespace
