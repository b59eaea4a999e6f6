// The UI controls' own logic: values, groups, states and their events, driven through the
// controls' handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/world.h"

namespace {

using engine::SceneObject;
using engine::Slider;
using engine::Toggle;
using engine::ToggleGroup;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

template <class T>
T* Make(const std::string& name, SceneObject* parent = nullptr) {
  return SceneObject::Create(name, parent ? &parent->transform() : nullptr)->AddComponent<T>();
}

// Template listeners travel with copies; removing run-time listeners keeps them.
TEST(UiEventTest, TemplateListenersStayWhenRunTimeOnesAreRemovedAndCopiesCarryOnlyThem) {
  std::vector<std::string> calls;
  engine::UiEvent<float> event;
  event.AddTemplateListener(
      [&](float v) { calls.push_back("template " + std::to_string(int(v))); });
  event.AddListener([&](float v) { calls.push_back("run time " + std::to_string(int(v))); });
  const engine::UiEvent<float> copy(event);
  event.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"template 1", "run time 1"}));
  calls.clear();
  copy.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"template 2"}));
  calls.clear();
  event.RemoveAllListeners();
  event.Invoke(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"template 3"}));
  EXPECT_EQ(event.listener_count(), 0);
  EXPECT_EQ(event.template_listener_count(), 1);
}

TEST(UiEventTest, AListenerMayRemoveListenersWhileTheEventIsDelivered) {
  engine::UiEvent<bool> event;
  int second = 0;
  event.AddListener([&](bool) { event.RemoveAllListeners(); });
  event.AddListener([&](bool) { ++second; });
  event.Invoke(true);
  EXPECT_EQ(second, 1) << "the delivery that removed it still reaches it";
  event.Invoke(true);
  EXPECT_EQ(second, 1);
}

TEST(SliderTest, ClampsRoundsAndIgnoresBadValues) {
  struct Case {
    const char* what;
    float min, max;
    bool whole;
    float set;
    float expected;
  };
  const Case cases[] = {
      {"inside the default range", 0, 1, false, 0.25f, 0.25f},
      {"above the maximum", 0, 1, false, 1.5f, 1},
      {"below the minimum", 0, 1, false, -0.5f, 0},
      {"infinity clamps", 0, 10, false, kInf, 10},
      {"a NaN keeps the value", 0, 10, false, kNaN, 0},
      {"whole numbers round", 0, 10, true, 3.6f, 4},
      {"whole numbers clamp first", 0, 10, true, 12.7f, 10},
      {"a minimum above the maximum clamps to the pair", 10, 2, false, 0, 2},
      {"a reversed range keeps values inside", 10, 2, false, 7, 7},
      {"an empty range", 5, 5, false, 9, 5},
  };
  for (const Case& c : cases) {
    Slider slider;
    slider.set_min_value(c.min);
    slider.set_max_value(c.max);
    slider.set_whole_numbers(c.whole);
    slider.set_value(c.set);
    EXPECT_EQ(slider.value(), c.expected) << c.what;
    EXPECT_FALSE(std::isnan(slider.normalized_value())) << c.what;
  }
}

TEST(SliderTest, BadBoundsAreIgnoredAndNewBoundsPullTheValueIn) {
  Slider slider;
  slider.set_max_value(100);
  slider.set_value(80);
  slider.set_max_value(kNaN);
  slider.set_min_value(-kInf);
  EXPECT_EQ(slider.max_value(), 100);
  EXPECT_EQ(slider.min_value(), 0);
  std::vector<float> seen;
  slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  slider.set_max_value(50);
  EXPECT_EQ(slider.value(), 50);
  EXPECT_EQ(seen, std::vector<float>{50});
}

TEST(SliderTest, RaisesValueChangedOnlyForARealChange) {
  Slider slider;
  slider.set_max_value(10);
  slider.set_whole_numbers(true);
  std::vector<float> seen;
  slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  slider.set_value(3);
  slider.set_value(3.2f);  // rounds to the same value
  slider.set_value(kNaN);
  slider.set_value_without_notify(7);
  slider.set_value(8);
  EXPECT_EQ(seen, (std::vector<float>{3, 8}));
}

TEST(SliderTest, FillAndHandleFollowTheValueInEachDirection) {
  struct Case {
    Slider::Direction direction;
    int axis;
    float fill_min, fill_max, handle;
  };
  const Case cases[] = {
      {Slider::Direction::LeftToRight, 0, 0, 0.25f, 0.25f},
      {Slider::Direction::RightToLeft, 0, 0.75f, 1, 0.75f},
      {Slider::Direction::BottomToTop, 1, 0, 0.25f, 0.25f},
      {Slider::Direction::TopToBottom, 1, 0.75f, 1, 0.75f},
  };
  for (const Case& c : cases) {
    auto* slider = Make<Slider>("Slider");
    auto* fill = Make<engine::RectLayout>("Fill", slider->scene_object());
    auto* handle = Make<engine::RectLayout>("Handle", slider->scene_object());
    slider->set_fill_rect(fill);
    slider->set_handle_rect(handle);
    slider->set_direction(c.direction);
    slider->set_min_value(10);
    slider->set_max_value(50);
    slider->set_value(20);
    EXPECT_FLOAT_EQ(fill->anchor_min[c.axis], c.fill_min);
    EXPECT_FLOAT_EQ(fill->anchor_max[c.axis], c.fill_max);
    EXPECT_FLOAT_EQ(fill->anchor_min[1 - c.axis], 0);
    EXPECT_FLOAT_EQ(fill->anchor_max[1 - c.axis], 1);
    EXPECT_FLOAT_EQ(handle->anchor_min[c.axis], c.handle);
    EXPECT_FLOAT_EQ(handle->anchor_max[c.axis], c.handle);
  }
}

// A slider bar of 200 x 20 units at screen x 100..300 on an 800 x 600 screen.
class SliderDragTest : public ::testing::Test {
 protected:
  SliderDragTest() {
    engine::Device::Get().set_screen_size(800, 600);
    auto* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    slider = Make<Slider>("Slider", canvas);
    auto* bar = slider->scene_object()->AddComponent<engine::RectLayout>();
    bar->anchor_min = bar->anchor_max = {0, 0};
    bar->pivot = {0, 0};
    bar->anchored_position = {100, 100};
    bar->size_offset = {200, 20};
    auto* area = Make<engine::RectLayout>("Fill Area", slider->scene_object());
    area->anchor_min = {0, 0};
    area->anchor_max = {1, 1};
    area->size_offset = {0, 0};
    slider->set_fill_rect(Make<engine::RectLayout>("Fill", area->scene_object()));
    slider->set_max_value(100);
    slider->onValueChanged.AddListener([this](float v) { seen.push_back(v); });
  }
  // The slider's listener writes into this fixture: the scene goes with it.
  ~SliderDragTest() override { engine::World::Get().Shutdown(); }
  engine::ScopedDevice device;
  Slider* slider;
  std::vector<float> seen;
};

TEST_F(SliderDragTest, APressMovesTheValueToThePointerAndADragFollowsIt) {
  slider->HandlePointerDown({150, 110});
  EXPECT_FLOAT_EQ(slider->value(), 25);
  slider->HandleDrag({250, 400});  // off the bar across: only the length counts
  EXPECT_FLOAT_EQ(slider->value(), 75);
  slider->HandleDrag({900, 110});
  EXPECT_FLOAT_EQ(slider->value(), 100);
  slider->HandlePointerUp();
  slider->HandleDrag({100, 110});
  EXPECT_FLOAT_EQ(slider->value(), 100) << "no drag once released";
  EXPECT_EQ(seen, (std::vector<float>{25, 75, 100}));
  EXPECT_FLOAT_EQ(slider->fill_rect()->anchor_max.x, 1);
}

TEST_F(SliderDragTest, ANotInteractableSliderDoesNotMove) {
  slider->set_interactable(false);
  slider->HandlePointerDown({150, 110});
  slider->HandleDrag({250, 110});
  EXPECT_EQ(slider->value(), 0);
  EXPECT_TRUE(seen.empty());
}

TEST(ToggleTest, AClickFlipsItAndTheCheckmarkFollows) {
  auto* toggle = Make<Toggle>("Toggle");
  auto* check = Make<engine::Image>("Checkmark", toggle->scene_object());
  toggle->set_graphic(check);
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  EXPECT_TRUE(toggle->is_on());
  EXPECT_TRUE(check->enabled);
  toggle->HandlePointerClick();
  EXPECT_FALSE(toggle->is_on());
  EXPECT_FALSE(check->enabled);
  toggle->set_is_on(false);  // no change, no event
  toggle->set_interactable(false);
  toggle->HandlePointerClick();
  EXPECT_FALSE(toggle->is_on());
  toggle->set_is_on(true);  // code still sets a toggle the player cannot use
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// Three toggles in a group; the first is on.
class ToggleGroupTest : public ::testing::Test {
 protected:
  ToggleGroupTest() {
    group = Make<ToggleGroup>("Group");
    for (const char* name : {"A", "B", "C"}) {
      Toggle* toggle = Make<Toggle>(name, group->scene_object());
      toggle->set_is_on(toggles.empty());
      toggle->set_group(group);
      toggle->onValueChanged.AddListener(
          [this, name](bool on) { events.push_back(std::string(name) + (on ? " on" : " off")); });
      toggles.push_back(toggle);
    }
  }
  // The toggles' listeners write into this fixture: the scene goes with it.
  ~ToggleGroupTest() override { engine::World::Get().Shutdown(); }
  std::vector<bool> States() const {
    std::vector<bool> states;
    for (Toggle* toggle : toggles) states.push_back(toggle->is_on());
    return states;
  }
  ToggleGroup* group;
  std::vector<Toggle*> toggles;
  std::vector<std::string> events;
};

TEST_F(ToggleGroupTest, TurningOneOnTurnsTheOthersOff) {
  toggles[2]->HandlePointerClick();
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(events, (std::vector<std::string>{"A off", "C on"}));
  ASSERT_EQ(group->ActiveToggles().size(), 1u);
  EXPECT_EQ(group->ActiveToggles()[0], toggles[2]);
}

TEST_F(ToggleGroupTest, TheToggleThatIsOnStaysOnUnlessSwitchingOffIsAllowed) {
  toggles[0]->HandlePointerClick();
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(events.empty());
  group->allow_switch_off = true;
  toggles[0]->HandlePointerClick();
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ToggleGroupTest, SetAllTogglesOffWorksEvenWhenSwitchingOffIsNotAllowed) {
  group->SetAllTogglesOff();
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(events, (std::vector<std::string>{"A off"}));
}

TEST_F(ToggleGroupTest, AToggleThatJoinsWhileOnTurnsTheOthersOffAndOneThatLeavesIsFree) {
  auto* extra = Make<Toggle>("D", group->scene_object());
  extra->set_group(group);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(extra->is_on());
  extra->set_group(nullptr);
  toggles[1]->set_is_on(true);
  EXPECT_TRUE(extra->is_on()) << "no longer in the group";
}

TEST_F(ToggleGroupTest, ACopyOfTheGroupsTreeIsAGroupOfItsOwn) {
  SceneObject* copy = engine::World::Get().Instantiate(*group->scene_object());
  auto* copied_group = copy->GetComponent<ToggleGroup>();
  auto* copied_c = copy->transform().Find("C")->scene_object()->GetComponent<Toggle>();
  EXPECT_EQ(copied_c->group(), copied_group);
  EXPECT_EQ(copied_group->toggles().size(), 3u);
  copied_c->set_is_on(true);
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false})) << "the original is untouched";
  EXPECT_EQ(group->toggles().size(), 3u);
}

// A button's image: tints for each state, the image's own colour kept.
TEST(ColorTransitionTest, TheTargetGraphicShowsEachStatesTint) {
  auto* button = Make<engine::Button>("Button");
  auto* image = button->scene_object()->AddComponent<engine::Image>();
  image->color = {0.5f, 1, 1, 1};
  button->colors.highlighted = {1, 1, 0, 1};
  button->colors.pressed = {1, 0, 0, 1};
  button->colors.disabled = {0, 0, 1, 0.5f};
  using State = engine::Selectable::State;
  struct Step {
    const char* what;
    void (*act)(engine::Button&);
    State state;
    glm::vec4 tint;
  };
  const Step steps[] = {
      {"at rest", [](engine::Button&) {}, State::Normal, {1, 1, 1, 1}},
      {"pointer over",
       [](engine::Button& b) { b.HandlePointerEnter(); },
       State::Highlighted,
       {1, 1, 0, 1}},
      {"pressed", [](engine::Button& b) { b.HandlePointerDown(); }, State::Pressed, {1, 0, 0, 1}},
      {"dragged off",
       [](engine::Button& b) { b.HandlePointerExit(); },
       State::Normal,
       {1, 1, 1, 1}},
      {"back on", [](engine::Button& b) { b.HandlePointerEnter(); }, State::Pressed, {1, 0, 0, 1}},
      {"released",
       [](engine::Button& b) { b.HandlePointerUp(); },
       State::Highlighted,
       {1, 1, 0, 1}},
      {"not interactable",
       [](engine::Button& b) { b.set_interactable(false); },
       State::Disabled,
       {0, 0, 1, 0.5f}},
      {"a press while disabled",
       [](engine::Button& b) { b.HandlePointerDown(); },
       State::Disabled,
       {0, 0, 1, 0.5f}},
      {"interactable again",
       [](engine::Button& b) { b.set_interactable(true); },
       State::Highlighted,
       {1, 1, 0, 1}},
  };
  for (const Step& step : steps) {
    step.act(*button);
    EXPECT_EQ(button->state(), step.state) << step.what;
    EXPECT_EQ(image->tint, step.tint) << step.what;
    EXPECT_EQ(image->drawn_color(), step.tint * glm::vec4(0.5f, 1, 1, 1)) << step.what;
  }
}

TEST(ColorTransitionTest, AnExplicitTargetAndADisabledControlGoBackToRest) {
  auto* toggle = Make<Toggle>("Toggle");
  auto* background = Make<engine::Image>("Background", toggle->scene_object());
  toggle->set_target_graphic(background);
  toggle->HandlePointerDown();
  EXPECT_EQ(background->tint, toggle->colors.pressed);
  toggle->set_enabled(false);
  EXPECT_EQ(background->tint, toggle->colors.normal);
  EXPECT_EQ(toggle->state(), engine::Selectable::State::Normal);
}

// Every control's event keeps its template listeners on a copy and after RemoveAllListeners.
TEST(ControlEventsTest, TemplateListenersOfEveryControlSurviveCopiesAndRemoval) {
  std::vector<std::string> calls;
  auto* object = SceneObject::Create("Controls");
  auto* button = object->AddComponent<engine::Button>();
  auto* slider = object->AddComponent<Slider>();
  auto* toggle = object->AddComponent<Toggle>();
  button->onClick.AddTemplateListener([&] { calls.push_back("click"); });
  slider->onValueChanged.AddTemplateListener([&](float) { calls.push_back("slider"); });
  toggle->onValueChanged.AddTemplateListener([&](bool) { calls.push_back("toggle"); });
  button->onClick.AddListener([&] { calls.push_back("run time"); });
  slider->onValueChanged.AddListener([&](float) { calls.push_back("run time"); });
  toggle->onValueChanged.AddListener([&](bool) { calls.push_back("run time"); });
  SceneObject* copy = engine::World::Get().Instantiate(*object);
  copy->GetComponent<engine::Button>()->Press();
  copy->GetComponent<Slider>()->set_value(0.5f);
  copy->GetComponent<Toggle>()->set_is_on(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"click", "slider", "toggle"}));
  calls.clear();
  button->onClick.RemoveAllListeners();
  slider->onValueChanged.RemoveAllListeners();
  toggle->onValueChanged.RemoveAllListeners();
  button->Press();
  slider->set_value(0.5f);
  toggle->set_is_on(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"click", "slider", "toggle"}));
}

}  // namespace
