#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/animation/clip_animation.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "scripting/behaviours/event_behaviours.h"
#include "tests/scripting_behaviours/behaviour_fixture.h"

using behaviours_test::BehaviourTest;
using engine::SceneObject;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A card under an orthographic camera: 100 pixels to a world unit, the origin at the screen's
// centre (400, 300).
class MouseBehaviourTest : public BehaviourTest {
 protected:
  // The orthographic size is half the visible height: 600 pixels over 2 * 3 units gives the 100
  // pixels per unit that PointerAt relies on. Changing the screen height or the size means
  // changing PointerAt as well. The closing frame and Take leave the journal empty for the test.
  MouseBehaviourTest() {
    engine::Device::Get().set_screen_size(800, 600);
    auto* eye = SceneObject::Create("camera");
    eye->transform().set_position({0, 0, -10});
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographic_size = 3;
    auto* card = SceneObject::Create("Card");
    card->AddComponent<engine::BoxCollider2D>();
    card->AddComponent<scripting::LuaMouseBehaviour>();
    Frame();
    Take();
  }
  // x is in world units along the card's row: 0 is pixel 400, the card's centre, 0.2 is pixel 420
  // and still on the card, and 3 is pixel 700, well clear of it.
  void PointerAt(float x) { engine::Input::Get().SetPointerPosition({400 + x * 100, 300}); }
  void Button(bool down) { engine::Input::Get().SetPointerButton(down); }
};

// Walks one pointer through enter, press, drag, release and exit. Input is only set between
// frames, and the events appear once the next frame has run. The matchers ask for the expected
// line among others, since a frame can journal more than one event.
TEST_F(MouseBehaviourTest, PointerEventsReachTheTableByTheirNames) {
  PointerAt(0);
  Frame();
  EXPECT_THAT(Take(),
              testing::IsSupersetOf({"Card OnMouseEnter nil nil", "Card OnMouseOver nil nil"}));
  Button(true);
  Frame();
  EXPECT_THAT(Take(), testing::Contains("Card OnMouseDown nil nil"));
  // A move of 20 pixels keeps the pointer on the card, so the release below still counts as a
  // button release.
  PointerAt(0.2f);
  Frame();
  EXPECT_THAT(Take(), testing::Contains("Card OnMouseDrag nil nil"));
  Button(false);
  Frame();
  // Kept in a local because a second Take would find the journal already drained.
  const auto released = Take();
  EXPECT_THAT(released, testing::Contains("Card OnMouseUp nil nil"));
  EXPECT_THAT(released, testing::Contains("Card OnMouseUpAsButton nil nil"));
  PointerAt(3);
  Frame();
  EXPECT_THAT(Take(), testing::Contains("Card OnMouseExit nil nil"));
}

TEST_F(MouseBehaviourTest, ReleasingAwayFromTheCardIsNoButtonRelease) {
  PointerAt(0);
  Button(true);
  Frame();
  // The move and the release fall in the same frame. The card that was pressed still hears
  // OnMouseUp although the pointer is no longer over it, and only OnMouseUpAsButton depends on
  // where the release happens.
  PointerAt(3);
  Button(false);
  Frame();
  const auto released = Take();
  EXPECT_THAT(released, testing::Contains("Card OnMouseUp nil nil"));
  EXPECT_THAT(released, testing::Not(testing::Contains("Card OnMouseUpAsButton nil nil")));
}

// The contact families hear the other side: trigger kinds the other collider, collision kinds
// the collision record, in 3D and 2D.
struct ContactCase {
  // two_d picks the collider and body types, trigger picks the zone's behaviour and its collider
  // flag. entered and exited list the lines required after the ball moves in and out.
  const char* name;
  bool two_d;
  bool trigger;
  std::vector<std::string> entered;
  std::vector<std::string> exited;
};

class ContactBehaviourTest : public BehaviourTest, public testing::WithParamInterface<ContactCase> {
 protected:
  // The choice is made at run time, so both component types are compiled in and the result is
  // returned as their common base, which is enough to set is_trigger.
  template <class Box3, class Box2>
  static engine::ColliderBase* AddBox(SceneObject* object, bool two_d) {
    if (two_d) return object->AddComponent<Box2>();
    return object->AddComponent<Box3>();
  }
};

TEST_P(ContactBehaviourTest, ContactsReachTheTableWithTheOtherSide) {
  const ContactCase& c = GetParam();
  auto* zone = SceneObject::Create("Zone");
  AddBox<engine::BoxCollider, engine::BoxCollider2D>(zone, c.two_d)->is_trigger = c.trigger;
  if (c.trigger) {
    zone->AddComponent<scripting::LuaTriggerBehaviour>();
  } else {
    zone->AddComponent<scripting::LuaCollisionBehaviour>();
  }
  auto* ball = SceneObject::Create("Ball");
  // The ball starts 5 units away, so the first frame passes without contact and the move below
  // counts as an entry.
  ball->transform().set_position({5, 0, 0});
  // Only the ball gets a body; the zone is a bare collider. The ball's own collider keeps its
  // default trigger flag in each case.
  AddBox<engine::BoxCollider, engine::BoxCollider2D>(ball, c.two_d);
  if (c.two_d) {
    ball->AddComponent<engine::Rigidbody2D>();
  } else {
    ball->AddComponent<engine::Rigidbody>();
  }
  Frame();
  Take();
  // Half a unit from the zone's centre makes the two boxes overlap.
  ball->transform().set_position({0.5f, 0, 0});
  Frame();
  EXPECT_THAT(Take(), testing::IsSupersetOf(c.entered));
  ball->transform().set_position({5, 0, 0});
  Frame();
  EXPECT_THAT(Take(), testing::IsSupersetOf(c.exited));
}

// The four rows cover each combination of the two flags once. The 2D families use method names of
// their own, ending in 2D, so a 2D contact reported under the 3D name would fail its row.
INSTANTIATE_TEST_SUITE_P(Families, ContactBehaviourTest,
                         testing::Values(ContactCase{"Trigger3D",
                                                     false,
                                                     true,
                                                     {"Zone OnTriggerEnter Ball nil"},
                                                     {"Zone OnTriggerExit Ball nil"}},
                                         ContactCase{"Trigger2D",
                                                     true,
                                                     true,
                                                     {"Zone OnTriggerEnter2D Ball nil"},
                                                     {"Zone OnTriggerExit2D Ball nil"}},
                                         ContactCase{"Collision3D",
                                                     false,
                                                     false,
                                                     {"Zone OnCollisionEnter Ball nil"},
                                                     {"Zone OnCollisionExit Ball nil"}},
                                         ContactCase{"Collision2D",
                                                     true,
                                                     false,
                                                     {"Zone OnCollisionEnter2D Ball nil"},
                                                     {"Zone OnCollisionExit2D Ball nil"}}),
                         [](const auto& info) { return info.param.name; });

// Replaces the recorder's table for Wall with one that handles OnCollisionStay alone, so no other
// contact event can write a line. The entry in scripts has to exist before the behaviour is added,
// because that is when the table is requested.
TEST_F(BehaviourTest, TheCollisionRecordNamesTheOtherColliderAndBody) {
  Run(R"(scripts.Wall = function()
           return { OnCollisionStay = function(c)
             Note(Describe(c.collider) .. " body " .. Describe(c.rigidbody) .. " on " ..
                  c.sceneObject.name)
           end }
         end)");
  auto* wall = SceneObject::Create("Wall");
  wall->AddComponent<engine::BoxCollider>();
  wall->AddComponent<scripting::LuaCollisionBehaviour>();
  auto* ball = SceneObject::Create("Ball");
  ball->AddComponent<engine::SphereCollider>();
  ball->AddComponent<engine::Rigidbody>();
  // Both objects are created at the same place, so they touch from the first frame on. That frame
  // brings the start of the contact, which this table does not handle, and the second one brings
  // the single stay line expected below.
  Frame();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("ObjectBase Wall", "Ball body Ball on Ball"));
}

TEST_F(BehaviourTest, TriggerStaysAreForwardedEveryFixedStep) {
  auto* zone = SceneObject::Create("Zone");
  zone->AddComponent<engine::CircleCollider2D>()->is_trigger = true;
  // Here the body sits on the zone and the coin is a bare collider, the reverse of the contact
  // cases above.
  zone->AddComponent<engine::Rigidbody2D>();
  zone->AddComponent<scripting::LuaTriggerBehaviour>();
  SceneObject::Create("Coin")->AddComponent<engine::CircleCollider2D>();
  Frame();
  Take();
  // A frame lasts 1/30 s, so a step of 1/60 s fits into it twice and two stay lines are due. The
  // change comes after the first frame, which has already used up the entry into the trigger.
  world.clock().set_fixed_delta_time(1.0 / 60);  // two fixed steps in the next frame
  Frame();
  const auto lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Zone OnTriggerStay2D Coin nil"), 2);
}

// Animation events of a clip played on the dancer's object.
class AnimatorBehaviourTest : public BehaviourTest {
 protected:
  AnimatorBehaviourTest() {
    auto* dancer = SceneObject::Create("Dancer");
    dancer->AddComponent<scripting::LuaAnimatorBehaviour>();
    player = dancer->AddComponent<engine::ClipAnimation>();
    Take();
  }
  void Play(std::vector<engine::AnimationEvent> events) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->length = 1;
    clip->name = "dance";
    clip->events = std::move(events);
    player->AddClip(clip);
    player->Play("dance");
    Frame();
  }
  std::vector<std::string> CallBacks() {
    std::vector<std::string> lines;
    for (auto& line : Take())
      if (line.starts_with("Dancer CallBack")) lines.push_back(line);
    return lines;
  }
  engine::ClipAnimation* player;
};

// Event parameters are text, and the method name decides what reaches Lua. "-7" arrives as a
// number and is journalled bare, while "hi" stays a string and is journalled in quotes. All five
// events share time 0, so the check also fixes that they fire in list order.
TEST_F(AnimatorBehaviourTest, EachCallBackMethodCallsCallBackWithTheObjectAndTheValue) {
  Play({{0, "CallBack", ""},
        {0, "CallBackString", "hi"},
        {0, "CallBackInt", "-7"},
        {0, "CallBackFloat", "0.5"},
        {0, "CallBackObject", "prop"}});
  EXPECT_THAT(CallBacks(),
              ElementsAre("Dancer CallBack Dancer nil", "Dancer CallBack Dancer \"hi\"",
                          "Dancer CallBack Dancer -7", "Dancer CallBack Dancer 0.5",
                          "Dancer CallBack Dancer \"prop\""));
}

TEST_F(AnimatorBehaviourTest, ANumberEventWithoutANumberIsSkippedWithAWarning) {
  // The whole text has to be a number: "1.5x" is rejected, not cut down to 1.5. The valid event
  // comes last to show that a skipped one does not hold up those after it.
  Play({{0, "CallBackInt", "seven"}, {0, "CallBackFloat", "1.5x"}, {0, "CallBackInt", "3"}});
  EXPECT_THAT(CallBacks(), ElementsAre("Dancer CallBack Dancer 3"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "CallBackInt on Dancer"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "\"seven\""));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "\"1.5x\""));
}

TEST_F(AnimatorBehaviourTest, AClonedAnimatorReceivesItsOwnEvents) {
  auto* copy = world.Instantiate(*player->scene_object());
  Take();
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->length = 1;
  clip->name = "dance";
  clip->events = {{0, "CallBackInt", "1"}};
  copy->GetComponent<engine::ClipAnimation>()->AddClip(clip);
  copy->GetComponent<engine::ClipAnimation>()->Play("dance");
  Frame();
  EXPECT_THAT(Take(), testing::Contains("Dancer CallBack Dancer(Clone) 1"));
}

}  // namespace
