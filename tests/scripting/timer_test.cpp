// The timer manager's tick against real Lua targets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scripting/timer_manager.h"
#include "tests/scripting/host_fixture.h"

namespace {

// Each test builds entries with the Lua helper Entry, which appends the entry's name and tick
// number to the shared calls list. The first two calls of an entry named a thus read as "a0 a1",
// and the order of the list is the order of the calls.
class TimerTest : public scripting_test::HostFixture {
 protected:
  void SetUp() override {
    CreateHost();
    timers = host->AddComponent<scripting::TimerManager>();
    core::AppFacade::Instance().AddManager("TimeManager", timers);
    // The wrapper records the call before it runs fn, so whatever fn triggers lands later in the
    // list than the entry itself.
    Run(R"(
      timers = LuaHelper.GetTimerManager()
      calls = {}
      function Entry(name, fn)
        return TimerInfo.New(name, function(tick) calls[#calls + 1] = name .. tick; if fn then fn(tick) end end)
      end)");
  }
  std::string Calls() { return Eval<std::string>("table.concat(calls, ' ')"); }
  scripting::TimerManager* timers = nullptr;
};

TEST_F(TimerTest, NothingTicksUntilStartedThenEveryIntervalWithNoInitialDelay) {
  Run("a = Entry('a') timers:AddTimerEvent(a)");
  Frames(3);
  EXPECT_EQ(Calls(), "") << "the component schedules nothing itself";
  EXPECT_FALSE(Eval<bool>("timers.IsRun"));
  EXPECT_NEAR(Eval<double>("timers.Interval"), 0.1, 1e-6);
  Run("timers:StartTimer(0.1)");
  // One frame is enough for the first call even though the interval is 0.1 s, because the schedule
  // starts without waiting out an interval.
  Frame();
  EXPECT_EQ(Calls(), "a0");
  Frames(3);  // 0.1 s later
  EXPECT_EQ(Calls(), "a0 a1");
  Run("timers:StopTimer()");
  // Six frames are twice the span that produced a1, so a schedule that was still running would
  // have added to the list.
  Frames(6);
  EXPECT_EQ(Calls(), "a0 a1");
  EXPECT_FALSE(Eval<bool>("timers.IsRun"));
}

TEST_F(TimerTest, AnEntryAddedDuringATickIsCalledInTheSameTick) {
  // The tick == 0 guard adds b on a's first call only. b then starts from its own count, hence b0.
  Run(R"(
    b = Entry('b')
    a = Entry('a', function(tick) if tick == 0 then timers:AddTimerEvent(b) end end)
    timers:AddTimerEvent(a)
    timers:StartTimer(0))");
  Frame();
  EXPECT_EQ(Calls(), "a0 b0");
}

TEST_F(TimerTest, ARemovedEntryIsSkippedAndLeavesAfterTheTick) {
  Run(R"(
    b = Entry('b')
    a = Entry('a', function() timers:RemoveTimerEvent(b); removed_length = timers.Length end)
    timers:AddTimerEvent(a) timers:AddTimerEvent(b)
    timers:StartTimer(0))");
  Frame();
  EXPECT_EQ(Calls(), "a0");
  // The length is read inside a's callback, right after the removal request. It is still 2 there
  // and drops to 1 once the tick is over.
  EXPECT_EQ(Eval<int>("removed_length"), 2) << "still listed until the removal pass";
  EXPECT_EQ(Eval<int>("timers.Length"), 1);
  EXPECT_TRUE(Eval<bool>("b.delete"));
}

TEST_F(TimerTest, StoppingKeepsTheCountAndResumingContinuesIt) {
  Run("a = Entry('a') timers:AddTimerEvent(a) timers:AddTimerEvent(a) timers:StartTimer(0)");
  EXPECT_EQ(Eval<int>("timers.Length"), 1) << "adding twice keeps one copy";
  Frames(2);
  Run("timers:StopTimerEvent(a)");
  Frames(2);
  // The count is 2 after the calls that received 0 and 1, so it holds the number the next call
  // will get. The two stopped frames leave it alone, and resuming yields a2.
  EXPECT_EQ(Eval<int>("a.tick"), 2);
  EXPECT_TRUE(Eval<bool>("a.stop"));
  Run("timers:ResumeTimerEvent(a)");
  Frame();
  EXPECT_EQ(Calls(), "a0 a1 a2");
}

TEST_F(TimerTest, AFailingTargetEndsOnlyItsOwnCall) {
  engine::ScopedLogCapture log;
  Run(R"(
    a = TimerInfo.New('a', function() error('timer broke') end)
    b = Entry('b')
    timers:AddTimerEvent(a) timers:AddTimerEvent(b) timers:StartTimer(0))");
  Frames(2);
  EXPECT_EQ(Calls(), "b0 b1");
  // The count advances although both calls raised an error.
  EXPECT_EQ(Eval<int>("a.tick"), 2);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "timer broke"));
}

TEST_F(TimerTest, RestartingReplacesTheSchedule) {
  // Two live schedules would have produced four calls in two frames.
  Run("a = Entry('a') timers:AddTimerEvent(a) timers:StartTimer(0) timers:StartTimer(0)");
  Frames(2);
  EXPECT_EQ(Calls(), "a0 a1") << "one tick per frame, not two";
  EXPECT_EQ(Eval<std::string>("a.className"), "a");
}

}  // namespace
