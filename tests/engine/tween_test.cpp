#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loop.h"
#include "engine/tween/tweens.h"
#include "engine/world.h"

using engine::Ease;
using engine::SceneObject;
using engine::Transform;
using engine::Tweens;

namespace {

// StepFrames(n, kFps) moves time on by n / 30 seconds: 15 frames make 0.5 s, 60 make 2 s and 90
// make 3 s.
constexpr double kFps = 30;

void ExpectNearVector(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f) {
  EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, tolerance)))
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

class TweenTest : public ::testing::Test {
 protected:
  // Completions capture locals of the test by reference, and some tests end with tweens half done.
  // Left in the registry, those would run on into the next test and count in its active_count().
  void TearDown() override { Tweens::Get().Clear(); }

  // Two calls give two separate objects of the same name, so tests with a second target rely on
  // tweens being tied to the object and not to its name.
  Transform& MakeTarget() { return SceneObject::Create("target")->transform(); }

  engine::Loop loop_{engine::World::Get()};
};

// One case per kind of tween: start it on a fresh target and read the channel it drives.
struct ChannelCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  std::string name;
  // A plain function pointer: the lambdas given for it must capture nothing.
  engine::Tween (*start)(Transform&, const glm::vec3&, double);
  // Returns a copy, so a value read before the tween keeps its numbers while the transform moves.
  glm::vec3 (*read)(const Transform&);
};

// TweenTest already brings the gtest base, so only the parameter interface is added; TestWithParam
// would bring that base in twice.
class TweenChannelTest : public TweenTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(TweenChannelTest, ReachesItsEndAfterItsDurationAndCompletesOnce) {
  Transform& target = MakeTarget();
  target.SetParent(&SceneObject::Create("parent")->transform());
  target.parent()->set_local_position({100, 0, 0});
  const glm::vec3 start = GetParam().read(target);
  const glm::vec3 end{10, 20, 30};
  int completions = 0;
  GetParam().start(target, end, 0.5).OnComplete([&] { ++completions; });

  loop_.StepFrames(7, kFps);  // a little short of half the duration
  const glm::vec3 midway = GetParam().read(target);
  EXPECT_NE(midway, start) << "moves from the first frame on";
  EXPECT_NE(midway, end);
  EXPECT_EQ(completions, 0);

  loop_.StepFrames(8, kFps);  // 15 frames of 1/30 s: exactly the duration
  ExpectNearVector(GetParam().read(target), end);
  EXPECT_EQ(completions, 1);

  loop_.StepFrames(10, kFps);
  EXPECT_EQ(completions, 1) << "a completion runs once";
  EXPECT_EQ(Tweens::Get().active_count(), 0u);
}

// Each case pairs a start method with the getter of the same space. A mixed-up pair shows for
// positions because of the parent's offset, but not for rotations, since the parent is never
// turned.
INSTANTIATE_TEST_SUITE_P(
    Channels, TweenChannelTest,
    ::testing::Values(ChannelCase{"Move",
                                  [](Transform& t, const glm::vec3& to, double s) {
                                    return Tweens::Get().Move(t, to, s);
                                  },
                                  [](const Transform& t) { return t.position(); }},
                      ChannelCase{"LocalMove",
                                  [](Transform& t, const glm::vec3& to, double s) {
                                    return Tweens::Get().LocalMove(t, to, s);
                                  },
                                  [](const Transform& t) { return t.local_position(); }},
                      ChannelCase{"Rotate",
                                  [](Transform& t, const glm::vec3& to, double s) {
                                    return Tweens::Get().Rotate(t, to, s);
                                  },
                                  [](const Transform& t) { return t.euler_angles(); }},
                      ChannelCase{"LocalRotate",
                                  [](Transform& t, const glm::vec3& to, double s) {
                                    return Tweens::Get().LocalRotate(t, to, s);
                                  },
                                  [](const Transform& t) { return t.local_euler_angles(); }},
                      ChannelCase{"Scale",
                                  [](Transform& t, const glm::vec3& to, double s) {
                                    return Tweens::Get().Scale(t, to, s);
                                  },
                                  [](const Transform& t) { return t.local_scale(); }}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

// Both tweens cover the same distance in the same time, so only the ease differs. At half time the
// linear one is at 5 and the default one at 10 * (1 - 0.5^2) = 7.5. A single long step must land
// there too, as progress depends on elapsed time and not on the number of frames.
TEST_F(TweenTest, DefaultEasingSlowsIntoTheEndAndLinearDoesNot) {
  Transform& eased = MakeTarget();
  Transform& linear = MakeTarget();
  Tweens::Get().LocalMove(eased, {10, 0, 0}, 1.0);
  Tweens::Get().LocalMove(linear, {10, 0, 0}, 1.0).SetEase(Ease::kLinear);
  loop_.Step(0.5);
  EXPECT_NEAR(linear.local_position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(eased.local_position().x, 7.5f, 1e-4f) << "ease-out quad: 1 - (1 - t)^2";
}

TEST_F(TweenTest, RotateTurnsTheShortWayAndKeepsTheOtherAngles) {
  Transform& target = MakeTarget();
  target.set_local_euler_angles({30, 350, 40});
  // From 350 to 20 the short way is +30 through 0, not -330.
  Tweens::Get().LocalRotate(target, {30, 20, 40}, 1.0).SetEase(Ease::kLinear);
  loop_.Step(1.0 / 3);
  ExpectNearVector(target.local_euler_angles(), {30, 0, 40});
  loop_.Step(2.0 / 3);
  ExpectNearVector(target.local_euler_angles(), {30, 20, 40});
}

TEST_F(TweenTest, TimerChangesNothingAndEndsAfterItsSeconds) {
  Transform& target = MakeTarget();
  target.set_local_position({1, 2, 3});
  int completions = 0;
  Tweens::Get().Timer(1.0, &target).OnComplete([&] { ++completions; });
  Tweens::Get().Timer(0.5).OnComplete([&] { ++completions; });
  loop_.StepFrames(15, kFps);
  EXPECT_EQ(completions, 1) << "the target-less timer of 0.5 s";
  loop_.StepFrames(15, kFps);
  EXPECT_EQ(completions, 2);
  ExpectNearVector(target.local_position(), {1, 2, 3});
}

TEST_F(TweenTest, CompleteNowJumpsToTheEndAndRunsTheCompletion) {
  Transform& target = MakeTarget();
  Transform& other = MakeTarget();
  std::vector<std::string> completed;
  Tweens::Get().LocalMove(target, {5, 0, 0}, 2.0).OnComplete([&] { completed.push_back("move"); });
  Tweens::Get().Scale(target, {3, 3, 3}, 2.0).OnComplete([&] { completed.push_back("scale"); });
  Tweens::Get().LocalMove(other, {9, 0, 0}, 2.0).OnComplete([&] { completed.push_back("other"); });
  loop_.Step(0.1);

  EXPECT_EQ(Tweens::Get().Complete(target), 2);
  EXPECT_EQ(completed, (std::vector<std::string>{"move", "scale"}));
  ExpectNearVector(target.local_position(), {5, 0, 0});
  ExpectNearVector(target.local_scale(), {3, 3, 3});
  EXPECT_LT(other.local_position().x, 9.0f) << "other targets run on";

  loop_.StepFrames(90, kFps);
  EXPECT_EQ(completed, (std::vector<std::string>{"move", "scale", "other"}))
      << "completed tweens do not complete again";
}

TEST_F(TweenTest, CompletionThatStartsAndCompletesTheNextTweenRunsBoth) {
  // A card's turn: the first half's completion starts the second half, which a hurried turn
  // completes at once from inside that completion.
  Transform& target = MakeTarget();
  std::vector<std::string> steps;
  Tweens::Get().LocalRotate(target, {0, 90, 0}, 0.5).OnComplete([&] {
    steps.push_back("half");
    Tweens::Get().LocalRotate(target, {0, 180, 0}, 0.5).OnComplete([&] {
      steps.push_back("whole");
    });
    Tweens::Get().Complete(target);
  });
  loop_.Step(0.1);
  EXPECT_EQ(Tweens::Get().Complete(target), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"half", "whole"}));
  ExpectNearVector(target.local_euler_angles(), {0, 180, 0});
  EXPECT_EQ(Tweens::Get().active_count(), 0u);
}

TEST_F(TweenTest, TweenStartedByACompletionFirstAdvancesOnTheNextFrame) {
  Transform& target = MakeTarget();
  Tweens::Get().Timer(0.1, &target).OnComplete([&] {
    Tweens::Get().LocalMove(target, {10, 0, 0}, 1.0).SetEase(Ease::kLinear);
  });
  loop_.Step(0.1);
  ExpectNearVector(target.local_position(), {0, 0, 0});
  loop_.Step(0.5);
  ExpectNearVector(target.local_position(), {5, 0, 0});
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutTheCompletion) {
  Transform& target = MakeTarget();
  int completions = 0;
  auto move = Tweens::Get().LocalMove(target, {10, 0, 0}, 1.0).OnComplete([&] { ++completions; });
  Tweens::Get().Scale(target, {2, 2, 2}, 1.0).OnComplete([&] { ++completions; });
  loop_.Step(0.5);
  const glm::vec3 position = target.local_position();
  const glm::vec3 scale = target.local_scale();

  move.Kill();
  EXPECT_FALSE(move.active());
  EXPECT_EQ(Tweens::Get().Kill(target), 1) << "only the scale was still running";
  loop_.StepFrames(60, kFps);
  EXPECT_EQ(completions, 0);
  ExpectNearVector(target.local_position(), position);
  ExpectNearVector(target.local_scale(), scale);
  move.Complete();  // an ended tween ignores its handle
  EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, PauseHoldsTheTargetsTweensUntilResumed) {
  Transform& target = MakeTarget();
  Transform& other = MakeTarget();
  int completions = 0;
  Tweens::Get().LocalMove(target, {10, 0, 0}, 1.0).SetEase(Ease::kLinear).OnComplete([&] {
    ++completions;
  });
  Tweens::Get().Timer(1.0, &target).OnComplete([&] { ++completions; });
  Tweens::Get().LocalMove(other, {10, 0, 0}, 1.0).SetEase(Ease::kLinear);
  loop_.Step(0.5);
  Tweens::Get().Pause(target);
  loop_.StepFrames(60, kFps);
  ExpectNearVector(target.local_position(), {5, 0, 0});
  EXPECT_EQ(completions, 0) << "a paused timer does not end either";
  ExpectNearVector(other.local_position(), {10, 0, 0});

  Tweens::Get().Resume(target);
  loop_.Step(0.25);
  ExpectNearVector(target.local_position(), {7.5f, 0, 0});
  loop_.Step(0.25);
  EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, HandlePausesAndResumesOneTween) {
  Transform& target = MakeTarget();
  auto move = Tweens::Get().LocalMove(target, {10, 0, 0}, 1.0).SetEase(Ease::kLinear);
  move.Pause();
  loop_.Step(0.5);
  ExpectNearVector(target.local_position(), {0, 0, 0});
  move.Resume();
  loop_.Step(0.5);
  ExpectNearVector(target.local_position(), {5, 0, 0});
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweensWithoutCompletion) {
  auto* object = SceneObject::Create("doomed");
  int completions = 0;
  Tweens::Get().LocalMove(object->transform(), {10, 0, 0}, 1.0).OnComplete([&] { ++completions; });
  // Naming a target ties the timer to that object's life, although it writes nothing to the
  // transform.
  Tweens::Get().Timer(0.5, &object->transform()).OnComplete([&] { ++completions; });
  loop_.Step(0.1);
  engine::World::Get().Destroy(object);
  loop_.StepFrames(60, kFps);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tweens::Get().active_count(), 0u);
}

// Both timers end in the same frame. The exception from the first completion must be caught around
// that one call, or the second would not be counted.
TEST_F(TweenTest, FailingCompletionIsLoggedAndTheFrameGoesOn) {
  engine::ScopedLogCapture log;
  Transform& target = MakeTarget();
  int completions = 0;
  Tweens::Get().Timer(0.1, &target).OnComplete([] { throw std::runtime_error("boom"); });
  Tweens::Get().Timer(0.1, &target).OnComplete([&] { ++completions; });
  loop_.Step(0.1);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(
      log->Contains(engine::LogLevel::Error, "completion of a tween of \"target\" failed: boom"));
}

}  // namespace
