#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"

using engine::Routine;
using engine::SceneObject;
using engine::World;

namespace {

class Host : public engine::Behaviour {
 protected:
  // Needs journal to be set before the first frame; the fixture's constructor does so right after
  // adding the component.
  void OnLateFrame() override { journal->push_back("late"); }

 public:
  std::vector<std::string>* journal = nullptr;
};

class RoutineTest : public testing::Test {
 protected:
  RoutineTest() {
    host = SceneObject::Create("host")->AddComponent<Host>();
    host->journal = &journal;
  }
  // The host's routines and invocations point into this fixture: they go with it.
  ~RoutineTest() override { World::Get().Shutdown(); }
  void Frame() { loop.Step(0.125); }  // exact in binary, so clock sums are exact

  engine::Loop loop{World::Get()};
  std::vector<std::string> journal;
  Host* host;
};

// The suspended coroutine keeps the reference, not a copy, so the journal must outlive the
// routine.
Routine Steps(std::vector<std::string>& journal) {
  journal.push_back("start");
  co_await engine::NextFrame{};
  journal.push_back("next");
  co_await engine::EndOfFrame{};
  journal.push_back("end of frame");
  co_await engine::FixedStep{};
  journal.push_back("fixed");
}

TEST_F(RoutineTest, WaitsResumeInTheirFramePhases) {
  host->StartRoutine(Steps(journal));
  EXPECT_THAT(journal, testing::ElementsAre("start")) << "runs at once up to its first wait";
  Frame();
  // The end-of-frame wait resumes in the same frame, after the late hook.
  EXPECT_THAT(journal, testing::ElementsAre("start", "next", "late", "end of frame"));
  journal.clear();
  Frame();
  // The fixed-step wait began at the end of the previous frame, so it resumes in this one, ahead
  // of the late hook.
  EXPECT_THAT(journal, testing::ElementsAre("fixed", "late"));
}

Routine WaitSeconds(double seconds, double* resumed_at) {
  co_await engine::Seconds{seconds};
  *resumed_at = World::Get().clock().time();
}

TEST_F(RoutineTest, SecondsResumeOnTheFirstFrameAtOrAfterTheDelay) {
  double resumed_at = -1;
  const double started = World::Get().clock().time();
  host->StartRoutine(WaitSeconds(0.3, &resumed_at));
  Frame();
  Frame();
  EXPECT_EQ(resumed_at, -1);
  Frame();
  EXPECT_NEAR(resumed_at - started, 0.375, 1e-9);  // measured from wherever the clock stood
}

Routine WaitUntil(const bool* flag, int* done) {
  co_await engine::Until{[flag] { return *flag; }};
  ++*done;
}

TEST_F(RoutineTest, UntilChecksOncePerFrame) {
  bool flag = false;
  int done = 0;
  host->StartRoutine(WaitUntil(&flag, &done));
  Frame();
  EXPECT_EQ(done, 0);
  // Setting the flag resumes nothing by itself; the next frame's check picks it up.
  flag = true;
  Frame();
  EXPECT_EQ(done, 1);
}

Routine Child(std::vector<std::string>& journal) {
  journal.push_back("child");
  co_await engine::NextFrame{};
  journal.push_back("child done");
}

Routine Parent(std::vector<std::string>& journal) {
  // Awaiting starts the child at once, and the parent goes on in the same frame in which the child
  // ends.
  co_await Child(journal);
  journal.push_back("parent done");
}

TEST_F(RoutineTest, AwaitedRoutineRunsAsAChild) {
  host->StartRoutine(Parent(journal));
  EXPECT_THAT(journal, testing::ElementsAre("child"));
  Frame();
  EXPECT_THAT(journal, testing::ElementsAre("child", "child done", "parent done", "late"));
}

Routine Forever(int* ticks) {
  for (;;) {
    co_await engine::NextFrame{};
    ++*ticks;
  }
}

TEST_F(RoutineTest, StoppingEndsARoutineAndDestroyingItsBehaviourStopsTheRest) {
  int a = 0, b = 0;
  auto first = host->StartRoutine(Forever(&a));
  host->StartRoutine(Forever(&b));
  Frame();
  host->StopRoutine(first);
  EXPECT_FALSE(first.running());
  Frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // The destroy is only queued, so b still ticks in the next frame, going from 2 to 3, and stays
  // at 3 in the one after.
  World::Get().Destroy(host->scene_object());
  Frame();
  Frame();
  EXPECT_EQ(b, 3) << "the frame of the destroy still runs; none after";
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutines) {
  int ticks = 0;
  auto handle = host->StartRoutine(Forever(&ticks));
  // Deactivated before any frame has run, so the routine never gets past its first wait.
  host->scene_object()->SetActive(false);
  Frame();
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(handle.running());
}

Routine Failing() {
  // Waiting first makes the throw happen during a loop step and not inside StartRoutine.
  co_await engine::NextFrame{};
  throw std::runtime_error("broken flow");
}

TEST_F(RoutineTest, AnErrorEndsOnlyThatRoutineAndIsLogged) {
  engine::ScopedLogCapture log;
  int ticks = 0;
  auto bad = host->StartRoutine(Failing());
  host->StartRoutine(Forever(&ticks));
  Frame();
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "broken flow"));
  EXPECT_FALSE(bad.running());
  Frame();
  // One tick from the frame of the failure and one from the frame after it.
  EXPECT_EQ(ticks, 2);
}

// Minimal operation for engine::Completion: a done() query behind a shared pointer.
struct FakeOperation {
  bool finished = false;
  bool done() const { return finished; }
};

// Taking the pointer by value gives the coroutine its own share of the operation while it is
// suspended.
Routine AwaitOperation(std::shared_ptr<FakeOperation> op, bool* resumed) {
  co_await engine::Completion(op);
  *resumed = true;
}

TEST_F(RoutineTest, OperationsWithDoneAreAwaitable) {
  auto op = std::make_shared<FakeOperation>();
  bool resumed = false;
  host->StartRoutine(AwaitOperation(op, &resumed));
  Frame();
  EXPECT_FALSE(resumed);
  op->finished = true;
  Frame();
  EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, RepeatingInvocationsHonourDelayIntervalAndCancel) {
  std::vector<double> calls;
  const double started = World::Get().clock().time();
  const int id = host->InvokeRepeating(
      [&] { calls.push_back(World::Get().clock().time() - started); }, 0.25, 0.375);
  for (int i = 0; i < 9; ++i) Frame();  // 0.125 .. 1.125 s after the start
  EXPECT_THAT(
      calls, testing::ElementsAre(testing::DoubleNear(0.25, 1e-9), testing::DoubleNear(0.625, 1e-9),
                                  testing::DoubleNear(1.0, 1e-9)));
  host->CancelInvoke(id);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(RoutineTest, InvocationWithoutIntervalRunsOnce) {
  int calls = 0;
  // A zero interval means no repetition, not a call in every frame.
  host->InvokeRepeating([&] { ++calls; }, 0, 0);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(calls, 1);
}

}  // namespace
