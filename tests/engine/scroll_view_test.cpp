// The scroll view's movement: drags on enabled axes, the three movement types at the edges,
// the glide after a release, the wheel, and the scroll bar in both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/device.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/world.h"

namespace {

using engine::ScrollRect;
using Movement = ScrollRect::MovementType;

// On an 800 x 600 screen: a 160 x 200 view at y 200..400 over content 400 high, its top at the
// view's top (content y 0 is the top position; 200 shows the bottom).
class ScrollViewTest : public ::testing::Test {
 protected:
  ScrollViewTest() {
    engine::Device::Get().set_screen_size(800, 600);
    auto* canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    scroll = engine::CreateScrollView(*canvas, "List");
    scroll->onValueChanged.AddListener([this](glm::vec2 p) { positions.push_back(p); });
    Frames(1);
  }
  // The view's listener writes into this fixture: the scene goes with it.
  ~ScrollViewTest() override { engine::World::Get().Shutdown(); }
  float ContentY() const { return scroll->content()->anchored_position.y; }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) loop.Step(1.0 / 30);
  }
  // Drags from the view's middle by `by` screen pixels in one move.
  void Drag(glm::vec2 by) {
    scroll->HandleBeginDrag({400, 300});
    scroll->HandleDrag(glm::vec2(400, 300) + by);
  }

  engine::ScopedDevice device;
  engine::Loop loop{engine::World::Get()};
  ScrollRect* scroll;
  std::vector<glm::vec2> positions;
};

TEST_F(ScrollViewTest, ADragMovesTheContentOnTheEnabledAxesAndTheBarFollows) {
  EXPECT_FLOAT_EQ(scroll->normalized_position().y, 1) << "starts at the top";
  Drag({30, 50});
  EXPECT_FLOAT_EQ(ContentY(), 50);
  EXPECT_FLOAT_EQ(scroll->content()->anchored_position.x, 0) << "not scrolled sideways";
  EXPECT_FLOAT_EQ(scroll->normalized_position().y, 0.75f);
  ASSERT_FALSE(positions.empty());
  EXPECT_FLOAT_EQ(positions.back().y, 0.75f);
  const auto* bar = scroll->vertical_scrollbar();
  EXPECT_FLOAT_EQ(bar->size(), 0.5f);
  EXPECT_FLOAT_EQ(bar->value(), 0.75f);
  EXPECT_FLOAT_EQ(bar->handle_rect()->anchor_min.y, 0.375f);
  EXPECT_FLOAT_EQ(bar->handle_rect()->anchor_max.y, 0.875f);
}

TEST_F(ScrollViewTest, EachMovementTypeAtTheEdge) {
  struct Case {
    Movement movement;
    float min_pulled, max_pulled;  // while held 100 past the top edge
    float released;                // a second after letting go
  };
  const Case cases[] = {
      {Movement::Clamped, 0, 0, 0},
      {Movement::Elastic, -99, -1, 0},
      {Movement::Unrestricted, -100, -100, -100},
  };
  for (const Case& c : cases) {
    scroll->set_normalized_position({0, 1});
    scroll->movement_type = c.movement;
    scroll->inertia = false;
    Drag({0, -100});
    EXPECT_GE(ContentY(), c.min_pulled) << int(c.movement);
    EXPECT_LE(ContentY(), c.max_pulled) << int(c.movement);
    Frames(2);
    scroll->HandleEndDrag();
    Frames(30);
    EXPECT_NEAR(ContentY(), c.released, 0.01f) << int(c.movement);
    scroll->content()->anchored_position.y = 0;
  }
}

TEST_F(ScrollViewTest, ReleasedWithSpeedItGlidesOnSlowsDownAndStopsInBounds) {
  scroll->HandleBeginDrag({400, 300});
  for (int i = 1; i <= 4; ++i) {
    scroll->HandleDrag({400, 300 + 10.0f * i});
    Frames(1);
  }
  scroll->HandleEndDrag();
  const float released = ContentY();
  Frames(1);
  const float first = ContentY() - released;
  Frames(1);
  const float second = ContentY() - released - first;
  EXPECT_GT(first, 0) << "glides on";
  EXPECT_LT(second, first) << "slows down";
  Frames(300);
  EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
  EXPECT_GE(ContentY(), 0);
  EXPECT_LE(ContentY(), 200);
  scroll->inertia = false;
  scroll->content()->anchored_position.y = 0;
  Drag({0, 40});
  Frames(1);
  scroll->HandleEndDrag();
  Frames(10);
  EXPECT_FLOAT_EQ(ContentY(), 40) << "without inertia it stays where it was let go";
}

TEST_F(ScrollViewTest, TheWheelScrollsBySensitivityAndStopsAtTheEnds) {
  scroll->HandleScroll({0, -1});  // towards the user: what is below comes up
  EXPECT_FLOAT_EQ(ContentY(), 20);
  scroll->HandleScroll({0, 3});
  EXPECT_FLOAT_EQ(ContentY(), 0) << "stops at the top";
  scroll->HandleScroll({0, -50});
  EXPECT_FLOAT_EQ(ContentY(), 200) << "stops at the bottom";
  scroll->HandleScroll({0, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_FLOAT_EQ(ContentY(), 200);
}

TEST_F(ScrollViewTest, TheScrollBarMovesTheContentAndBadPositionsAreIgnored) {
  auto* bar = scroll->vertical_scrollbar();
  bar->set_value(0);
  EXPECT_FLOAT_EQ(ContentY(), 200);
  // A press on the bar's track puts the handle's centre at the pointer: the bar runs over
  // y 201..399, its handle half of it.
  bar->HandlePointerDown({475, 300});
  EXPECT_NEAR(bar->value(), 0.5f, 0.01f);
  EXPECT_NEAR(ContentY(), 100, 1);
  scroll->set_normalized_position({0, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_NEAR(ContentY(), 100, 1);
  scroll->set_normalized_position({0, 7});
  EXPECT_FLOAT_EQ(ContentY(), 0) << "clamped to the top";
}

}  // namespace
