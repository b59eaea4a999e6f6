// The coroutine helpers on the engine's waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/scripting/host_fixture.h"

namespace {

using testing::HasSubstr;

// Creates the host up front, so the tests here can go straight to Run.
class CoroutineTest : public scripting_test::HostFixture {
 protected:
  void SetUp() override { CreateHost(); }
};

// The logs count frames from the test's start.
TEST_F(CoroutineTest, WaitForSecondsResumesOnTheFirstFrameThatLate) {
  Run(R"(
    log = {}
    first = Engine.Time.frameCount
    co = StartCoroutine(function(a, b)
      log[#log + 1] = 'start ' .. a .. b
      WaitForSeconds(0.09)
      log[#log + 1] = 'resumed at ' .. Engine.Time.frameCount - first
    end, 'x', 'y'))");
  EXPECT_EQ(Eval<std::string>("log[1]"), "start xy") << "runs at once up to its first wait";
  EXPECT_EQ(Eval<std::string>("type(co)"), "thread");
  Frames(2);
  EXPECT_TRUE(Eval<bool>("log[2] == nil")) << "2 frames of 1/30 s are less than 0.09 s";
  Frames(2);
  EXPECT_EQ(Eval<std::string>("log[2]"), "resumed at 3");
}

TEST_F(CoroutineTest, TheOtherWaitsFollowTheirFramePhases) {
  Run(R"(
    log = {}
    first = Engine.Time.frameCount
    StartCoroutine(function()
      WaitForEndOfFrame() log[#log + 1] = 'end ' .. Engine.Time.frameCount - first
      WaitForFixedUpdate() log[#log + 1] = 'fixed ' .. Engine.Time.frameCount - first
      Yield(nil) log[#log + 1] = 'next ' .. Engine.Time.frameCount - first
      coroutine.yield() log[#log + 1] = 'plain ' .. Engine.Time.frameCount - first
    end))");
  Frames(5);
  EXPECT_EQ(Eval<std::string>("table.concat(log, ', ')"), "end 1, fixed 2, next 3, plain 4");
}

TEST_F(CoroutineTest, AStoppedCoroutineIsNeverResumed) {
  Run(R"(
    resumed = false
    co = StartCoroutine(function() WaitForSeconds(0.05) resumed = true end)
    StopCoroutine(co)
    StopCoroutine(co)      -- twice is harmless
    StopCoroutine(nil))");
  // Five frames are about 0.17 s, well past the 0.05 s wait. Stopping drops the pending resume but
  // leaves the Lua thread as it was, hence "suspended" and not "dead".
  Frames(5);
  EXPECT_FALSE(Eval<bool>("resumed"));
  EXPECT_EQ(Eval<std::string>("coroutine.status(co)"), "suspended");
}

// The route of an error depends on when it happens. Before the first wait, StartCoroutine is still
// on the stack and raises it to the caller; after a wait there is no script caller left, so it
// goes to the log.
TEST_F(CoroutineTest, ErrorsAreRaisedAgainWithTheCoroutinesTraceback) {
  try {
    Run("StartCoroutine(function() local function inner() error('at once') end inner() end)");
    FAIL();
  } catch (const scripting::bind::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("at once"));
    EXPECT_THAT(e.what(), HasSubstr("inner"));
  }
  engine::ScopedLogCapture log;
  Run("StartCoroutine(function() WaitForEndOfFrame() local function later() error('after a wait') "
      "end later() end)");
  Frame();
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "after a wait"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "later"));
  Frame();
  EXPECT_EQ(Eval<int>("2 + 2"), 4) << "the shell keeps running";
}

TEST_F(CoroutineTest, WaitsOutsideACoroutineAreErrors) {
  EXPECT_THROW(Run("WaitForSeconds(1)"), scripting::bind::ScriptError);
  EXPECT_THROW(Run("StartCoroutine(42)"), scripting::bind::ScriptError);
}

TEST_F(CoroutineTest, ClosingTheHostCancelsEveryWait) {
  // The wait of 0.01 s is shorter than one frame, so it would be due in the first frame after
  // Close if it were still pending.
  Run("StartCoroutine(function() WaitForSeconds(0.01) never = true end)");
  lua->Close();
  Frames(3);  // nothing left to resume, nothing touches the closed state
}

}  // namespace
