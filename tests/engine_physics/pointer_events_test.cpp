#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/input.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/pointer_events.h"
#include "tests/engine_physics/journal.h"

using engine::Input;
using engine::SceneObject;
using physics_test::PointerJournal;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// An orthographic camera over an 800 x 600 screen, 100 pixels to a world unit, centred on the
// origin; cards are unit squares, so a card at x = 1 covers the pixels 450 to 550.
class PointerEventsTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  PointerEventsTest() {
    engine::Device::Get().set_screen_size(800, 600);
    camera = MakeCamera(0);
  }
  engine::Camera* MakeCamera(float depth) {
    auto* object = SceneObject::Create("camera");
    object->transform().set_position({0, 0, -10});
    auto* c = object->AddComponent<engine::Camera>();
    c->orthographic = true;
    // This is half the visible height in units, so 600 pixels show 6 units, or 100 pixels a unit.
    c->orthographic_size = 3;
    c->depth = depth;
    return c;
  }
  SceneObject* Card(const std::string& name, float x, float z = 0) {
    auto* object = SceneObject::Create(name);
    object->transform().set_position({x, 0, z});
    object->AddComponent<engine::BoxCollider2D>();
    object->AddComponent<PointerJournal>(&journal);
    return object;
  }
  // Puts the pointer over world x (on the line y = 0) and steps a frame.
  void At(float x) {
    Input::Get().SetPointerPosition({400 + x * 100, 300});
    Frame();
  }
  // Only feeds the button; the change shows in the frame stepped by the next call of At.
  void Press(bool down) { Input::Get().SetPointerButton(down); }

  engine::Camera* camera;
};

TEST_F(PointerEventsTest, HoverEntersIsOverEachFrameAndExits) {
  Card("a", 0);
  At(3);
  EXPECT_THAT(Take(), IsEmpty());
  At(0);
  EXPECT_THAT(Take(), ElementsAre("a:enter", "a:over"));
  At(0.2f);
  EXPECT_THAT(Take(), ElementsAre("a:over"));
  At(3);
  EXPECT_THAT(Take(), ElementsAre("a:exit"));
}

TEST_F(PointerEventsTest, ReleaseOverThePressedObjectIsAlsoAButtonRelease) {
  Card("a", 0);
  At(0);
  // Drops the enter and over lines, so that later expectations hold only what the press brings.
  Take();
  Press(true);
  At(0);
  EXPECT_THAT(Take(), ElementsAre("a:down", "a:over"));
  At(0);
  EXPECT_THAT(Take(), ElementsAre("a:over")) << "no drag while the pointer stays put";
  At(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a:drag", "a:over"));
  Press(false);
  At(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a:up", "a:button", "a:over"));
}

// The pointer moves in the release frame too, from 3 to 1, yet a hears only the up and no drag. It
// hears no button either, since the pointer is then over b.
TEST_F(PointerEventsTest, DragAndReleaseBelongToThePressedObjectWherEverThePointerIs) {
  Card("a", 0);
  Card("b", 1);
  Press(true);
  At(0);
  Take();
  At(1);
  EXPECT_THAT(Take(), ElementsAre("a:drag", "a:exit", "b:enter", "b:over"));
  At(3);
  EXPECT_THAT(Take(), ElementsAre("a:drag", "b:exit"));
  Press(false);
  At(1);
  EXPECT_THAT(Take(), ElementsAre("a:up", "b:enter", "b:over")) << "b was not pressed";
}

TEST_F(PointerEventsTest, ATapWithinOneFrameIsAPressAndAButtonRelease) {
  Card("a", 0);
  Press(true);
  Press(false);
  At(0);
  EXPECT_THAT(Take(), ElementsAre("a:down", "a:up", "a:button", "a:enter", "a:over"));
}

// Seen from z = -10, the cards at 1 and 5 are 11 and 15 units away. The second camera has the
// greater depth and so picks first; from z = 20 it looks back along z and meets the mirror at 10
// before the others.
TEST_F(PointerEventsTest, ThePointerPicksTheNearestColliderThroughTheFrontCamera) {
  Card("behind", 0, 5);
  Card("before", 0, 1);
  At(0);
  EXPECT_THAT(Take(), ElementsAre("before:enter", "before:over"));
  // A front camera that looks the other way sees only what is behind it.
  auto* front = MakeCamera(1);
  front->transform().set_position({0, 0, 20});
  front->transform().set_euler_angles({0, 180, 0});
  Card("mirror", 0, 10);
  At(0);
  EXPECT_THAT(Take(), ElementsAre("before:exit", "mirror:enter", "mirror:over"));
}

TEST_F(PointerEventsTest, NothingHappensWithoutAnEnabledCamera) {
  Card("a", 0);
  camera->set_enabled(false);
  Press(true);
  At(0);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(PointerEventsTest, ADestroyedPressedObjectGetsNoReleaseAndTheNextPressWorks) {
  auto* a = Card("a", 0);
  Card("b", 1);
  Press(true);
  At(0);
  Take();
  world.Destroy(a);
  At(1);
  // Drops what b hears on being entered, so the release frame can show that it brings b nothing
  // but over.
  Take();
  Press(false);
  At(1);
  EXPECT_THAT(Take(), ElementsAre("b:over"));
  Press(true);
  Press(false);
  At(1);
  EXPECT_THAT(Take(), ElementsAre("b:down", "b:up", "b:button", "b:over"));
}

// Replaces the scene, which destroys every object at once, when the pointer goes down on it.
class SceneChangerOnPress : public engine::Behaviour, public engine::PointerListener {
 public:
  void OnPointer(engine::PointerEvent event) override {
    // The call destroys this component as well, so nothing here may touch a member after it.
    if (event == engine::PointerEvent::Down) engine::World::Get().LoadScene(1, {});
  }
};

TEST_F(PointerEventsTest, AListenerThatChangesTheSceneEndsTheFramesEventsSafely) {
  Card("a", 0)->AddComponent<SceneChangerOnPress>();
  Press(true);
  Press(false);
  At(0);
  EXPECT_THAT(Take(), ElementsAre("a:down")) << "nothing is left to hear the rest";
  EXPECT_EQ(world.object_count(), 0u);
  At(0);
}

TEST_F(PointerEventsTest, ADisabledListenerHearsNothing) {
  auto* a = Card("a", 0);
  a->GetComponent<PointerJournal>()->set_enabled(false);
  Press(true);
  At(0);
  EXPECT_THAT(Take(), IsEmpty());
  // Picking goes by the collider, so the object counts as pressed even when none of its listeners
  // is enabled.
  EXPECT_EQ(engine::PointerEvents::Get().pressed(), a) << "the object is still pressed";
}

}  // namespace
