#include <gtest/gtest.h>

#include <functional>

#include "engine/input.h"
#include "tests/engine_physics/journal.h"

using engine::Input;
using engine::Key;

namespace {

class InputTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  Input& input = Input::Get();
};

TEST_F(InputTest, AKeyIsDownOnlyInTheFrameAfterItWasFed) {
  input.SetKey(Key::Escape, true);
  EXPECT_FALSE(input.GetKeyDown(Key::Escape)) << "the change waits for the next frame";
  EXPECT_FALSE(input.GetKey(Key::Escape));
  Frame();
  EXPECT_TRUE(input.GetKeyDown(Key::Escape));
  EXPECT_TRUE(input.GetKey(Key::Escape));
  EXPECT_FALSE(input.GetKeyDown(Key::Home));
  Frame();
  EXPECT_FALSE(input.GetKeyDown(Key::Escape));
  EXPECT_TRUE(input.GetKey(Key::Escape)) << "still held";
  input.SetKey(Key::Escape, false);
  Frame();
  EXPECT_TRUE(input.GetKeyUp(Key::Escape));
  EXPECT_FALSE(input.GetKey(Key::Escape));
  Frame();
  EXPECT_FALSE(input.GetKeyUp(Key::Escape));
}

// The two edges are kept apart from the final state: the button ends up released, so it is not
// held although both edges are reported.
TEST_F(InputTest, ATapBetweenTwoFramesReportsBothPressAndRelease) {
  input.SetPointerButton(true);
  input.SetPointerButton(false);
  Frame();
  EXPECT_TRUE(input.pointer_pressed());
  EXPECT_TRUE(input.pointer_released());
  EXPECT_FALSE(input.pointer_held());
}

TEST_F(InputTest, RepeatedFeedOfTheSameStateIsNoNewPress) {
  input.SetPointerButton(true);
  Frame();
  input.SetPointerButton(true);
  Frame();
  EXPECT_FALSE(input.pointer_pressed());
  EXPECT_TRUE(input.pointer_held());
}

// Runs a function in its frame hook.
class FrameProbe : public engine::Behaviour {
 public:
  std::function<void()> on_frame;

 protected:
  void OnFrame() override { on_frame(); }
};

TEST_F(InputTest, AChangeFedDuringAFrameLeavesThatFrameAsItWas) {
  input.SetKey(Key::Home, true);
  auto* probe = engine::SceneObject::Create("probe")->AddComponent<FrameProbe>();
  std::vector<bool> seen;
  // The first frame adds three entries, two of them read after the release was fed, and the second
  // adds the key-up. The new hook replaces the function that is running, so that assignment has to
  // stay the last statement.
  probe->on_frame = [&] {
    seen.push_back(input.GetKeyDown(Key::Home));
    input.SetKey(Key::Home, false);
    seen.push_back(input.GetKeyDown(Key::Home));
    seen.push_back(input.GetKey(Key::Home));
    probe->on_frame = [&] { seen.push_back(input.GetKeyUp(Key::Home)); };
  };
  Frame();
  Frame();
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true}));
}

TEST_F(InputTest, FixedStepsOfAFrameSeeThatFramesKeys) {
  world.clock().set_fixed_delta_time(1.0 / 90);  // three fixed steps per frame
  // A local struct cannot reach the fixture's members, so it asks the singleton for the input. The
  // seen pointer must be set before the first step.
  struct FixedProbe : engine::Behaviour {
    std::vector<bool>* seen;
    void OnFixedStep() override { seen->push_back(Input::Get().GetKeyDown(Key::Escape)); }
  };
  std::vector<bool> seen;
  engine::SceneObject::Create("probe")->AddComponent<FixedProbe>()->seen = &seen;
  input.SetKey(Key::Escape, true);
  loop.Step(1.0 / 30);
  loop.Step(1.0 / 30);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false, false, false}));
}

}  // namespace

TEST_F(InputTest, TypedTextAndScrollingAreSeenInTheNextFrameOnly) {
  input.AddText("a");
  input.AddText("é");
  input.AddScroll({0, 1});
  input.AddScroll({0, 2});
  EXPECT_EQ(input.text(), "");
  Frame();
  EXPECT_EQ(input.text(), "aé");
  EXPECT_EQ(input.scroll_delta(), glm::vec2(0, 3));
  Frame();
  EXPECT_EQ(input.text(), "");
  EXPECT_EQ(input.scroll_delta(), glm::vec2(0));
}

TEST_F(InputTest, TheCompositionStaysUntilItChanges) {
  input.SetComposition({"zh", 1});
  Frame();
  EXPECT_TRUE(input.composition_changed());
  Frame();
  EXPECT_FALSE(input.composition_changed());
  EXPECT_EQ(input.composition(), (engine::Composition{"zh", 1}));
  input.SetComposition({});
  Frame();
  EXPECT_TRUE(input.composition_changed());
  EXPECT_EQ(input.composition().text, "");
}

TEST_F(InputTest, KeysAreNamedForScriptsAndInputFiles) {
  for (size_t i = 0; i < engine::kKeyCount; ++i) {
    const auto key = static_cast<Key>(i);
    EXPECT_EQ(engine::ParseKey(engine::KeyName(key)), key);
  }
  EXPECT_EQ(engine::ParseKey("escape"), std::nullopt) << "names are exact";
  EXPECT_EQ(engine::ParseKey(""), std::nullopt);
}
