#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/animation/clip_animation.h"
#include "engine/transform.h"
#include "tests/engine/animation_fixture.h"

using engine::AnimationClip;
using engine::ClipAnimation;
using engine::ClipWrap;
using engine::CurveKey;
using engine::KeyInterpolation;
using engine::TransformCurve;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Each interpolation between the keys (0 s: 0, 1 s: 10) read at exact times.
struct InterpolationCase {
  const char* name;
  KeyInterpolation interpolation;
  float out_slope;  // of the first key
  float in_slope;   // of the second key
  float time;
  float expected;
};

class CurveInterpolation : public testing::TestWithParam<InterpolationCase> {};

TEST_P(CurveInterpolation, GivesTheValueAtTheTime) {
  const InterpolationCase& c = GetParam();
  TransformCurve curve;
  CurveKey first{0, glm::vec4(0.0f)};
  first.interpolation = c.interpolation;
  first.out_slope = glm::vec4(c.out_slope);
  CurveKey second{1, glm::vec4(10.0f)};
  second.in_slope = glm::vec4(c.in_slope);
  curve.keys = {first, second};
  EXPECT_NEAR(curve.Evaluate(c.time).x, c.expected, 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveInterpolation,
    testing::Values(
        InterpolationCase{"linear halfway", KeyInterpolation::Linear, 0, 0, 0.5f, 5},
        InterpolationCase{"linear at a quarter", KeyInterpolation::Linear, 0, 0, 0.25f, 2.5f},
        InterpolationCase{"before the first key", KeyInterpolation::Linear, 0, 0, -1, 0},
        InterpolationCase{"after the last key", KeyInterpolation::Linear, 0, 0, 2, 10},
        InterpolationCase{"stepped at its key", KeyInterpolation::Stepped, 0, 0, 0, 0},
        InterpolationCase{"stepped just before the next", KeyInterpolation::Stepped, 0, 0, 0.999f,
                          0},
        InterpolationCase{"stepped on the next key", KeyInterpolation::Stepped, 0, 0, 1, 10},
        // Flat slopes ease in and out: the middle is halfway, a quarter is below a straight line.
        InterpolationCase{"bezier flat, halfway", KeyInterpolation::Bezier, 0, 0, 0.5f, 5},
        InterpolationCase{"bezier flat, a quarter", KeyInterpolation::Bezier, 0, 0, 0.25f, 1.5625f},
        // Slopes of the straight line give the straight line.
        InterpolationCase{"bezier straight", KeyInterpolation::Bezier, 10, 10, 0.25f, 2.5f},
        InterpolationCase{"bezier steep start", KeyInterpolation::Bezier, 40, 0, 0.25f, 7.1875f}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(CurveRotation, LinearQuaternionKeysTurnTheShortWay) {
  TransformCurve curve;
  curve.property = TransformCurve::Property::Rotation;
  const glm::quat quarter = engine::Transform::FromEulerDegrees({0, 0, 90});
  curve.keys = {{0, glm::vec4(0, 0, 0, 1)},
                {1, glm::vec4(quarter.x, quarter.y, quarter.z, quarter.w)}};
  auto target = engine::SceneObject::Create("turned");
  curve.Apply(target->transform(), 0.5f);
  EXPECT_NEAR(target->transform().local_euler_angles().z, 45, 1e-3);
  engine::World::Get().Shutdown();
}

// Frames are 0.1 s long unless a test says otherwise.
class ClipAnimationTest : public testing::Test, protected engine_test::AnimationFixture {
 protected:
  ClipAnimationTest() {
    arm = engine::SceneObject::Create("Arm", &object->transform());
    animation = object->AddComponent<ClipAnimation>();
  }
  float ArmX() const { return arm->transform().local_position().x; }
  void Frame() { Step(0.1); }

  engine::SceneObject* arm;
  ClipAnimation* animation;
};

TEST_F(ClipAnimationTest, EventsAreRaisedOnceEachInTheFrameTheirTimeIsPassed) {
  animation->AddClip(EventClip(0.3, ClipWrap::Once));
  animation->Play("clip");
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(start)"));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Hit(1)"));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(end)"));
  EXPECT_FALSE(animation->IsPlaying()) << "a clip played once stops at its end";
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(ClipAnimationTest, ALoopingClipRaisesItsEventsAgainOnEveryLoopInOrder) {
  animation->AddClip(EventClip(0.4, ClipWrap::Loop));
  animation->Play("clip");
  Step(0.5);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)", "Say(end)", "Say(start)"));
  Step(0.3);
  EXPECT_THAT(Take(), ElementsAre("Hit(1)", "Say(end)"));
  Step(0.9);  // two loops' boundaries in one frame
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)", "Say(end)", "Say(start)", "Hit(1)",
                                  "Say(end)", "Say(start)"));
  EXPECT_TRUE(animation->IsPlaying());
}

TEST_F(ClipAnimationTest, APingPongRaisesEachTurnOnceAndTheEventsBackwards) {
  animation->AddClip(EventClip(0.3, ClipWrap::PingPong));
  animation->Play("clip");
  Step(0.3);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)", "Say(end)"));
  Step(0.3);
  EXPECT_THAT(Take(), ElementsAre("Hit(1)", "Say(start)"));
  Step(0.2);
  EXPECT_THAT(Take(), ElementsAre("Hit(1)"));
}

TEST_F(ClipAnimationTest, AVeryLongFrameRaisesABoundedNumberOfLoops) {
  auto clip = EventClip(0.001, ClipWrap::Loop);
  clip->events = {{0, "Say", "loop"}};
  animation->AddClip(clip);
  animation->Play("clip");
  Step(10);
  EXPECT_EQ(Take().size(), size_t(engine::ClipPlayhead::kMaxLoopsPerAdvance));
}

// Where the arm is after each frame of a 1 s move, for each wrap mode.
struct WrapCase {
  ClipWrap mode;
  std::vector<float> positions;  // after 0.5, 1.0, 1.5, 2.0 and 2.5 s
  bool playing_at_end;
};

class ClipWrapModes : public ClipAnimationTest, public testing::WithParamInterface<WrapCase> {};

TEST_P(ClipWrapModes, MoveTheArmAsTheModeSays) {
  const WrapCase& c = GetParam();
  animation->AddClip(MoveClip("move", "Arm", 1, c.mode));
  animation->Play("move");
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    Step(0.5);
    seen.push_back(ArmX());
  }
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_NEAR(seen[i], c.positions[i], 1e-4) << "after " << (i + 1) * 0.5 << " s";
  EXPECT_EQ(animation->IsPlaying(), c.playing_at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ClipWrapModes,
    testing::Values(WrapCase{ClipWrap::Once, {0.5f, 1, 1, 1, 1}, false},
                    WrapCase{ClipWrap::Loop, {0.5f, 1, 0.5f, 1, 0.5f}, true},
                    WrapCase{ClipWrap::PingPong, {0.5f, 1, 0.5f, 0, 0.5f}, true},
                    WrapCase{ClipWrap::ClampForever, {0.5f, 1, 1, 1, 1}, true}),
    [](const auto& info) { return std::string(engine::ClipWrapName(info.param.mode)); });

TEST_F(ClipAnimationTest, AStatesSpeedScalesItsTimeAndNotTheClip) {
  animation->AddClip(MoveClip("move", "Arm", 1, ClipWrap::Once))->speed = 2;
  animation->AddClip(MoveClip("slow", "Arm", 1, ClipWrap::Once))->speed = 0.5f;
  animation->Play("move");
  Step(0.25);
  EXPECT_NEAR(ArmX(), 0.5f, 1e-4);
  EXPECT_NEAR(animation->GetState("move")->normalized_time(), 0.5, 1e-9);
  animation->Play("slow");
  Step(0.5);
  EXPECT_NEAR(ArmX(), 0.25f, 1e-4);
  animation->GetState("slow")->speed = 0;
  Step(0.5);
  EXPECT_NEAR(ArmX(), 0.25f, 1e-4) << "speed 0 holds the pose";
}

TEST_F(ClipAnimationTest, TheDefaultClipPlaysWhenTheObjectStarts) {
  animation->AddClip(MoveClip("first", "Arm", 1, ClipWrap::Once));
  animation->AddClip(MoveClip("second", "Arm", 1, ClipWrap::Once));
  EXPECT_EQ(animation->default_clip, "first");
  Step(0.5);
  EXPECT_TRUE(animation->IsPlaying("first"));
  EXPECT_NEAR(ArmX(), 0.5f, 1e-4);
}

TEST_F(ClipAnimationTest, WithoutPlayingAutomaticallyNothingMovesUntilPlayed) {
  animation->play_automatically = false;
  animation->AddClip(MoveClip("first", "Arm", 1, ClipWrap::Once));
  Step(0.5);
  EXPECT_FALSE(animation->IsPlaying());
  EXPECT_EQ(ArmX(), 0);
  EXPECT_TRUE(animation->Play());
  Step(0.5);
  EXPECT_NEAR(ArmX(), 0.5f, 1e-4);
}

TEST_F(ClipAnimationTest, PlayingAnotherClipStopsTheFirstAndPlayingAgainStartsOver) {
  animation->AddClip(EventClip(0.3, ClipWrap::Once));
  animation->AddClip(MoveClip("move", "Arm", 1, ClipWrap::Once));
  animation->Play("clip");
  Frame();
  Frame();
  Take();
  animation->Play("move");
  EXPECT_FALSE(animation->IsPlaying("clip"));
  EXPECT_TRUE(animation->IsPlaying("move"));
  animation->Play("clip");
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(start)"));
  animation->Stop();
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(ClipAnimationTest, AnUnknownClipNameIsWarnedAboutByNameAndNothingPlays) {
  animation->AddClip(MoveClip("move", "Arm", 1, ClipWrap::Once));
  EXPECT_FALSE(animation->Play("Take 001"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "'Take 001'"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "dancer"));
  animation->Stop("Take 002");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "'Take 002'"));
  EXPECT_FALSE(animation->IsPlaying("Take 001"));
}

TEST_F(ClipAnimationTest, ACurveNamingAMissingPathIsSkippedWithOneWarning) {
  auto clip = MoveClip("move", "Arm", 1, ClipWrap::Loop);
  clip->curves.push_back(MoveClip("", "Leg/Foot", 1, ClipWrap::Loop)->curves[0]);
  animation->AddClip(clip);
  animation->Play("move");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_NEAR(ArmX(), 0.5f, 1e-4) << "the other curves still play";
  int warnings = 0;
  for (const auto& line : log->Lines())
    if (line.level == engine::LogLevel::Warning &&
        line.text.find("'Leg/Foot'") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(ClipAnimationTest, AReceiverThatStopsThePlayingEndsTheFramesEvents) {
  object->AddComponent<engine_test::OnHit>([this] { animation->Stop(); });
  animation->AddClip(EventClip(0.3, ClipWrap::Once));
  animation->Play("clip");
  Step(0.35);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)"));
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(ClipAnimationTest, AfterAReceiverDeactivatesTheObjectPlayResumesPastThatEvent) {
  object->AddComponent<engine_test::OnHit>([this] { object->SetActive(false); });
  animation->AddClip(EventClip(0.3, ClipWrap::Once));
  animation->Play("clip");
  Step(0.2);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)"));
  Frame();
  EXPECT_THAT(Take(), IsEmpty()) << "an inactive object does not play";
  object->SetActive(true);
  Step(0.2);
  EXPECT_THAT(Take(), ElementsAre("Say(end)")) << "Hit is not raised again";
}

TEST_F(ClipAnimationTest, AReceiverThatChangesTheSceneEndsTheFramesEventsSafely) {
  object->AddComponent<engine_test::OnHit>([] { engine::World::Get().LoadScene(1, {}); });
  animation->AddClip(EventClip(0.3, ClipWrap::Once));
  animation->Play("clip");
  Step(0.35);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)"));
  EXPECT_EQ(world.object_count(), 0u);
}

TEST_F(ClipAnimationTest, AClonedObjectPlaysItsOwnCopyOfTheClips) {
  animation->play_automatically = false;
  animation->AddClip(MoveClip("move", "Arm", 1, ClipWrap::Once));
  auto* copy = world.Instantiate(*object);
  copy->GetComponent<ClipAnimation>()->Play("move");
  Step(0.5);
  EXPECT_EQ(ArmX(), 0) << "the original does not move";
  EXPECT_NEAR(copy->transform().Find("Arm")->local_position().x, 0.5f, 1e-4);
}

}  // namespace
