#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/transform.h"
#include "tests/engine/animation_fixture.h"

using engine::AnimationStateMachine;
using engine::AnimatorControllerAsset;
using engine::ClipWrap;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

std::shared_ptr<AnimatorControllerAsset> Controller(const std::string& json,
                                                    const engine::ClipLookup& clips = {}) {
  return AnimatorControllerAsset::Decode(
      "test", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()), clips);
}

// Frames are 0.1 s long unless a test says otherwise.
class StateMachineTest : public testing::Test, protected engine_test::AnimationFixture {
 protected:
  StateMachineTest() {
    arm = engine::SceneObject::Create("Arm", &object->transform());
    machine = object->AddComponent<AnimationStateMachine>();
    machine->AddClip(MoveClip("move", "Arm", 1, ClipWrap::Once));
    machine->AddClip(EventClip(0.3, ClipWrap::Once));
  }
  void Use(const std::string& json) { machine->set_controller(Controller(json)); }
  std::string Current() const { return machine->CurrentStateInfo().name; }
  void Frame() { Step(0.1); }

  engine::SceneObject* arm;
  AnimationStateMachine* machine;
};

// A transition from Idle to Go on one condition; the parameter is set, then one frame passes.
struct ConditionCase {
  const char* name;
  const char* parameter;  // its JSON entry
  const char* condition;  // its JSON entry
  std::function<void(AnimationStateMachine&)> set;
  bool goes;
};

class StateMachineConditions : public StateMachineTest,
                               public testing::WithParamInterface<ConditionCase> {};

TEST_P(StateMachineConditions, DecideTheTransition) {
  const ConditionCase& c = GetParam();
  Use(std::string(R"({"parameters": [)") + c.parameter + R"(],
      "states": [{"name": "Idle", "transitions": [{"to": "Go", "conditions": [)" +
      c.condition + R"(]}]}, {"name": "Go"}]})");
  Frame();
  EXPECT_EQ(Current(), "Idle") << "nothing is set yet";
  c.set(*machine);
  Frame();
  EXPECT_EQ(Current(), c.goes ? "Go" : "Idle") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StateMachineConditions,
    testing::Values(ConditionCase{"float greater", R"({"name": "v", "type": "float"})",
                                  R"({"parameter": "v", "mode": "greater", "threshold": 0.5})",
                                  [](auto& m) { m.SetFloat("v", 0.6f); }, true},
                    ConditionCase{"float not greater", R"({"name": "v", "type": "float"})",
                                  R"({"parameter": "v", "mode": "greater", "threshold": 0.5})",
                                  [](auto& m) { m.SetFloat("v", 0.5f); }, false},
                    ConditionCase{"float less", R"({"name": "v", "type": "float", "default": 1})",
                                  R"({"parameter": "v", "mode": "less", "threshold": 0.5})",
                                  [](auto& m) { m.SetFloat("v", 0.25f); }, true},
                    ConditionCase{"int equals", R"({"name": "n", "type": "int"})",
                                  R"({"parameter": "n", "mode": "equals", "threshold": 3})",
                                  [](auto& m) { m.SetInteger("n", 3); }, true},
                    ConditionCase{"int equals another", R"({"name": "n", "type": "int"})",
                                  R"({"parameter": "n", "mode": "equals", "threshold": 3})",
                                  [](auto& m) { m.SetInteger("n", 4); }, false},
                    ConditionCase{"int not equal", R"({"name": "n", "type": "int", "default": 3})",
                                  R"({"parameter": "n", "mode": "notEqual", "threshold": 3})",
                                  [](auto& m) { m.SetInteger("n", 2); }, true},
                    ConditionCase{"int greater", R"({"name": "n", "type": "int"})",
                                  R"({"parameter": "n", "mode": "greater", "threshold": 1})",
                                  [](auto& m) { m.SetInteger("n", 2); }, true},
                    ConditionCase{"bool if", R"({"name": "b", "type": "bool"})",
                                  R"({"parameter": "b", "mode": "if"})",
                                  [](auto& m) { m.SetBool("b", true); }, true},
                    ConditionCase{"bool ifNot", R"({"name": "b", "type": "bool", "default": true})",
                                  R"({"parameter": "b", "mode": "ifNot"})",
                                  [](auto& m) { m.SetBool("b", false); }, true},
                    ConditionCase{"trigger", R"({"name": "t", "type": "trigger"})",
                                  R"({"parameter": "t"})", [](auto& m) { m.SetTrigger("t"); },
                                  true},
                    ConditionCase{"trigger reset", R"({"name": "t", "type": "trigger"})",
                                  R"({"parameter": "t"})",
                                  [](auto& m) {
                                    m.SetTrigger("t");
                                    m.ResetTrigger("t");
                                  },
                                  false}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

constexpr const char* kPingPong = R"({
  "parameters": [{"name": "flip", "type": "trigger"}, {"name": "other", "type": "trigger"}],
  "states": [
    {"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "flip"}]}]},
    {"name": "B", "transitions": [{"to": "A", "conditions": [{"parameter": "flip"}]}]}]})";

TEST_F(StateMachineTest, ATriggerIsUsedUpByTheTransitionItFires) {
  Use(kPingPong);
  machine->SetTrigger("flip");
  Frame();
  EXPECT_EQ(Current(), "B");
  EXPECT_FALSE(machine->GetBool("flip"));
  Frame();
  EXPECT_EQ(Current(), "B") << "the trigger fired once, not back again";
  machine->SetTrigger("other");
  Frame();
  EXPECT_TRUE(machine->GetBool("other")) << "a trigger no transition tested stays set";
}

TEST_F(StateMachineTest, AnExitTimeHoldsTheTransitionUntilTheStatesTimeReachesIt) {
  Use(R"({"states": [{"name": "Move", "clip": "move", "transitions": [{"to": "Rest",
          "exitTime": 1}]}, {"name": "Rest"}]})");
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_EQ(Current(), "Move");
  EXPECT_NEAR(machine->CurrentStateInfo().normalized_time, 0.9, 1e-9);
  Frame();
  EXPECT_EQ(Current(), "Rest");
  EXPECT_EQ(machine->CurrentStateInfo().normalized_time, 0);
}

TEST_F(StateMachineTest, AnyStateTransitionsAreTriedFromEveryState) {
  Use(R"({"parameters": [{"name": "hit", "type": "trigger"}],
          "anyState": [{"to": "Hurt", "conditions": [{"parameter": "hit"}]}],
          "states": [{"name": "Idle", "transitions": [{"to": "Walk", "exitTime": 0}]},
                     {"name": "Walk"}, {"name": "Hurt"}]})");
  Frame();
  EXPECT_EQ(Current(), "Walk");
  machine->SetTrigger("hit");
  Frame();
  EXPECT_EQ(Current(), "Hurt");
}

TEST_F(StateMachineTest, StateInfoGivesNameHashTimeAndLoop) {
  Use(R"({"states": [{"name": "Move", "clip": "move", "loop": true, "speed": 2}]})");
  Step(0.75);
  const engine::AnimationStateInfo info = machine->CurrentStateInfo();
  EXPECT_EQ(info.name, "Move");
  EXPECT_EQ(info.hash, AnimationStateMachine::StateHash("Move"));
  EXPECT_NE(info.hash, AnimationStateMachine::StateHash("move"));
  EXPECT_NEAR(info.normalized_time, 1.5, 1e-9) << "a looping state's time counts its loops";
  EXPECT_TRUE(info.loop);
  EXPECT_EQ(info.length, 1);
  EXPECT_NEAR(arm->transform().local_position().x, 0.5f, 1e-4);
}

TEST_F(StateMachineTest, AStateThatDoesNotLoopHoldsItsLastPoseAsItsTimeGoesOn) {
  Use(R"({"states": [{"name": "Move", "clip": "move"}]})");
  Step(1.5);
  EXPECT_NEAR(machine->CurrentStateInfo().normalized_time, 1.5, 1e-9);
  EXPECT_NEAR(arm->transform().local_position().x, 1, 1e-4);
}

TEST_F(StateMachineTest, ThePlaybackSpeedScalesEveryStateAndZeroPauses) {
  Use(R"({"states": [{"name": "Move", "clip": "move"}]})");
  machine->speed = 0.5f;
  Step(0.5);
  EXPECT_NEAR(machine->CurrentStateInfo().normalized_time, 0.25, 1e-9);
  machine->speed = 0;
  Step(0.5);
  EXPECT_NEAR(machine->CurrentStateInfo().normalized_time, 0.25, 1e-9);
}

TEST_F(StateMachineTest, ReactivatingTheObjectStartsTheDefaultStateOver) {
  Use(R"({"parameters": [{"name": "go", "type": "bool"}],
          "states": [{"name": "Move", "clip": "move",
                      "transitions": [{"to": "Rest", "conditions": [{"parameter": "go"}]}]},
                     {"name": "Rest"}]})");
  Step(0.5);
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(Current(), "Move");
  EXPECT_EQ(machine->CurrentStateInfo().normalized_time, 0);
  machine->SetBool("go", true);
  Frame();
  EXPECT_EQ(Current(), "Rest");
  object->SetActive(false);
  object->SetActive(true);
  EXPECT_EQ(Current(), "Move");
  EXPECT_TRUE(machine->GetBool("go")) << "the parameters keep their values";
}

TEST_F(StateMachineTest, ACopyStartsInTheDefaultStateWithTheParametersOfTheOriginal) {
  Use(R"({"parameters": [{"name": "n", "type": "int"}],
          "states": [{"name": "Idle"}, {"name": "Move", "clip": "move"}]})");
  machine->SetInteger("n", 4);
  machine->Play("Move", 0.5);
  auto* copy = world.Instantiate(*object)->GetComponent<AnimationStateMachine>();
  EXPECT_EQ(copy->CurrentStateInfo().name, "Idle");
  EXPECT_EQ(copy->GetInteger("n"), 4);
  Step(0.25);
  EXPECT_NEAR(machine->CurrentStateInfo().normalized_time, 0.75, 1e-9) << "the original goes on";
}

TEST_F(StateMachineTest, PlayEntersAStateByName) {
  Use(R"({"states": [{"name": "Idle"}, {"name": "Move", "clip": "move"}]})");
  EXPECT_TRUE(machine->Play("Move", 0.5));
  Frame();
  EXPECT_NEAR(machine->CurrentStateInfo().normalized_time, 0.6, 1e-9);
}

TEST_F(StateMachineTest, TheStatesClipEventsCallMethodsByNameOnTheObject) {
  Use(R"({"states": [{"name": "Dance", "clip": "clip", "loop": true}]})");
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(start)"));
  Step(0.3);
  EXPECT_THAT(Take(), ElementsAre("Hit(1)", "Say(end)", "Say(start)"));
}

TEST_F(StateMachineTest, AStateFindsItsClipAmongTheObjectsClipAnimation) {
  auto* clips = object->AddComponent<engine::ClipAnimation>();
  clips->play_automatically = false;
  clips->AddClip(MoveClip("Take 001", "Arm", 2, ClipWrap::Once));
  Use(R"({"states": [{"name": "Turn", "clip": "Take 001"}]})");
  Step(0.5);
  EXPECT_NEAR(arm->transform().local_position().x, 0.5f, 1e-4);
  EXPECT_EQ(machine->CurrentStateInfo().length, 2);
}

TEST_F(StateMachineTest, UnknownNamesAreWarnedAboutByNameAndChangeNothing) {
  Use(R"({"parameters": [{"name": "speed", "type": "float"}],
          "states": [{"name": "Idle"}, {"name": "Run", "clip": "nowhere"}]})");
  EXPECT_FALSE(machine->SetFloat("Speed", 1));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "'Speed'"));
  EXPECT_FALSE(machine->SetTrigger("jump"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "'jump'"));
  EXPECT_FALSE(machine->SetBool("speed", true)) << "a float is not a bool";
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "it is a float"));
  EXPECT_EQ(machine->GetInteger("missing"), 0);
  EXPECT_FALSE(machine->Play("Fly"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "'Fly'"));
  EXPECT_EQ(Current(), "Idle");
  EXPECT_EQ(machine->CurrentStateInfo(1).name, "");
  EXPECT_TRUE(machine->Play("Run"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "'nowhere'"));
  Frame();
  EXPECT_EQ(machine->CurrentStateInfo().normalized_time, 1) << "a state without a clip is done";
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "dancer"));
}

TEST_F(StateMachineTest, AClipWithAMissingPathIsWarnedAboutOnceHoweverOftenItsStateStarts) {
  machine->AddClip(MoveClip("lost", "Leg", 1, ClipWrap::Once));
  Use(R"({"states": [{"name": "Kick", "clip": "lost"}, {"name": "Move", "clip": "move"}]})");
  for (int i = 0; i < 3; ++i) {
    Frame();
    machine->Play("Move");
    Frame();
    object->SetActive(false);
    object->SetActive(true);
  }
  int warnings = 0;
  for (const auto& line : log->Lines())
    if (line.level == engine::LogLevel::Warning && line.text.find("'Leg'") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(StateMachineTest, WithoutAControllerNothingHappens) {
  Frame();
  EXPECT_EQ(Current(), "");
  EXPECT_FALSE(machine->SetFloat("x", 1));
  EXPECT_THAT(Take(), IsEmpty());
}

// Controllers whose transitions do not hold together do not load.
struct BadControllerCase {
  const char* json;
  const char* error;
};

class BadControllers : public testing::TestWithParam<BadControllerCase> {};

TEST_P(BadControllers, AreRefusedSayingWhy) {
  try {
    Controller(GetParam().json);
    FAIL() << "decoded";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().error));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadControllers,
    testing::Values(
        BadControllerCase{R"({"states": [{"name": "A", "transitions": [{"to": "B"}]}]})",
                          "'B', which is not a listed state"},
        BadControllerCase{R"({"anyState": [{"to": "B"}], "states": [{"name": "A"}]})",
                          "'B', which is not a listed state"},
        BadControllerCase{R"({"states": [{"name": "A", "transitions": [{"to": "A",
                             "conditions": [{"parameter": "p"}]}]}]})",
                          "parameter 'p', which is not listed"},
        BadControllerCase{R"({"parameters": [{"name": "f", "type": "float"}],
                             "states": [{"name": "A", "transitions": [{"to": "A",
                             "conditions": [{"parameter": "f", "mode": "if"}]}]}]})",
                          "'f' cannot be tested with the mode 'if'"},
        BadControllerCase{R"({"parameters": [{"name": "b", "type": "bool"}],
                             "states": [{"name": "A", "transitions": [{"to": "A",
                             "conditions": [{"parameter": "b", "mode": "sometimes"}]}]}]})",
                          "'sometimes' is not"}));

}  // namespace
