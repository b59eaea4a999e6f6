#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core/loom.h"
#include "engine/loop.h"
#include "engine/world.h"

using core::Loom;

namespace {

class LoomTest : public testing::Test {
 protected:
  LoomTest() { engine::SceneObject::Create("GameManager")->AddComponent<Loom>(); }
  // The dispatcher's host would be found as the manager host by the next test.
  ~LoomTest() override { engine::World::Get().Shutdown(); }
  void Frame() { loop.Step(0.125); }
  double Now() const { return engine::World::Get().clock().time(); }

  engine::Loop loop{engine::World::Get()};
};

TEST_F(LoomTest, ANextFrameActionNeverRunsSynchronously) {
  int runs = 0;
  Loom::QueueOnMainThread([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  Frame();
  EXPECT_EQ(runs, 1);
  Frame();
  EXPECT_EQ(runs, 1);
}

TEST_F(LoomTest, ADelayedActionRunsOnTheFirstFrameAtLeastThatMuchLater) {
  Frame();
  const double queued_at = Now();
  double ran_at = -1;
  Loom::QueueOnMainThread([&] { ran_at = Now(); }, 0.5);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ran_at, -1);
  Frame();
  EXPECT_NEAR(ran_at - queued_at, 0.5, 1e-9);  // the clock's sum since the queueing
}

TEST_F(LoomTest, ActionsFromOtherThreadsRunOnTheMainThreadNextFrame) {
  std::vector<std::thread::id> ran_on;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      Loom::QueueOnMainThread([&] { ran_on.push_back(std::this_thread::get_id()); });
  });
  // Joining first guarantees that all 100 actions are queued before the single frame that must run
  // them.
  worker.join();
  Frame();
  ASSERT_EQ(ran_on.size(), 100u);
  for (auto id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(LoomTest, ActionsQueuedWhileABatchRunsWaitForTheNextFrame) {
  std::vector<std::string> order;
  Loom::QueueOnMainThread([&] {
    order.push_back("first");
    // Were this to run within the same batch, an action that requeues itself would keep the frame
    // from ending.
    Loom::QueueOnMainThread([&] { order.push_back("queued by first"); });
  });
  Frame();
  EXPECT_THAT(order, testing::ElementsAre("first"));
  Frame();
  EXPECT_THAT(order, testing::ElementsAre("first", "queued by first"));
}

TEST_F(LoomTest, ADisabledDispatcherStopsBeingCurrent) {
  Loom* current = Loom::Current();
  current->set_enabled(false);
  EXPECT_NE(Loom::Current(), current);
}

}  // namespace
