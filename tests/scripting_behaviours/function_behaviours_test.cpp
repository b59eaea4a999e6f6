/*
 * Tests two components that hold Lua functions directly: one calls its function every frame, the
 * other calls three of them as a body enters, stays in and leaves a trigger zone. The Lua
 * callbacks write lines with Note, and the tests step frames and compare the lines that Take hands
 * back, in order. The weak table in kHeldFunctions does not keep a function alive, so an entry
 * that vanishes after a collection shows that the component has let go.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "scripting/behaviours/function_behaviours.h"
#include "tests/scripting_behaviours/behaviour_fixture.h"

using behaviours_test::BehaviourTest;
using engine::SceneObject;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Lua functions held weakly by name, to see when the shell lets them go.
constexpr const char* kHeldFunctions = R"(
  held = setmetatable({}, {__mode = "v"})
  function Released(name) collectgarbage("collect") return held[name] == nil end
)";

TEST_F(BehaviourTest, CallLuaFunctionUpdateCallsItsFunctionEveryFrameWithoutArguments) {
  Run(kHeldFunctions);
  auto* ticker = Make<scripting::CallLuaFunctionUpdate>("Ticker");
  // A frame with no function assigned yet has to pass quietly.
  Frame();
  SetGlobal("ticker", ticker);
  // select("#", ...) counts nil arguments too, so "tick 0" proves that nothing at all is passed,
  // not even a nil.
  Run(R"(held.tick = function(...) Note("tick " .. select("#", ...)) end
         ticker.updateCallBack = held.tick)");
  Frame();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("tick 0", "tick 0"));
  // Reading the property gives back the same function object, so scripts can compare it with their
  // own.
  Run(R"(Note(tostring(ticker.updateCallBack == held.tick)))");
  EXPECT_THAT(Take(), ElementsAre("true"));
  const auto held = ticker->shared_from_this();  // the release does not wait for the memory
  // The destroy takes effect at the end of the next frame, so the function still runs once more in
  // that frame.
  world.Destroy(ticker->scene_object());
  Frame();
  EXPECT_THAT(Take(), ElementsAre("tick 0")) << "the destroy itself calls nothing";
  Run("ticker = nil");
  EXPECT_TRUE(Ask("Released", "tick"));
}

// The note comes before the error, so two "tick" lines show that the failure neither unsets the
// function nor stops later frames.
TEST_F(BehaviourTest, AFailingUpdateCallBackIsLoggedAndCalledAgainNextFrame) {
  auto* ticker = Make<scripting::CallLuaFunctionUpdate>("Ticker");
  SetGlobal("ticker", ticker);
  Run(R"(ticker.updateCallBack = function() Note("tick") error("tock") end)");
  Frame();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("tick", "tick"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "tock"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "stack traceback"));
}

// The assignment drops the component's hold on the function that is still running, and the
// collection then has its chance to free it. "first" is noted after both, so the running call must
// survive them. The replacement is called from the next frame on.
TEST_F(BehaviourTest, AnUpdateCallBackMayReplaceItselfWhileItRuns) {
  auto* ticker = Make<scripting::CallLuaFunctionUpdate>("Ticker");
  SetGlobal("ticker", ticker);
  Run(R"(ticker.updateCallBack = function()
           ticker.updateCallBack = function() Note("second") end
           collectgarbage("collect")
           Note("first")
         end)");
  Frame();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("first", "second"));
}

// A trigger zone whose callbacks journal (object, other collider, controller flag).
class TriggerCallBackTest : public BehaviourTest {
 protected:
  // The ball starts five units from the zone, so no callback fires before a test moves it. The
  // callbacks are also kept in the weak table, which lets the destroy test look them up by kind.
  TriggerCallBackTest() {
    auto* zone = SceneObject::Create("Zone");
    zone->AddComponent<engine::BoxCollider>()->is_trigger = true;
    callbacks = zone->AddComponent<scripting::ColliderTriggerEventLuaCallBack>();
    SetGlobal("zone", callbacks);
    Run(kHeldFunctions);
    // A line reads kind, object, other collider, controller flag and argument count, for example
    // "Enter Zone Ball true 3".
    Run(R"(for _, kind in ipairs({"Enter", "Stay", "Exit"}) do
             held[kind] = function(...)
               local go, other, controller = ...
               Note(kind .. " " .. Describe(go) .. " " .. Describe(other) .. " " ..
                    tostring(controller) .. " " .. select("#", ...))
             end
           end
           zone.TriggerEnterCallback = held.Enter
           zone.TriggerStayCallback = held.Stay
           zone.TriggerExitCallback = held.Exit)");
    ball = SceneObject::Create("Ball");
    ball->transform().set_position({5, 0, 0});
    ball->AddComponent<engine::SphereCollider>();
    ball->AddComponent<engine::Rigidbody>();
  }
  // Three frames give one event apiece: the first with the ball inside gives Enter, the second
  // Stay, and the frame after it has moved away gives Exit.
  void PassThrough() {
    ball->transform().set_position({0, 0, 0});
    Frame();
    Frame();
    ball->transform().set_position({5, 0, 0});
    Frame();
  }
  scripting::ColliderTriggerEventLuaCallBack* callbacks;
  SceneObject* ball;
};

TEST_F(TriggerCallBackTest, CallsEachCallbackWithObjectOtherColliderAndController) {
  PassThrough();
  EXPECT_THAT(Take(), ElementsAre("Enter Zone Ball true 3", "Stay Zone Ball true 3",
                                  "Exit Zone Ball true 3"));
}

TEST_F(TriggerCallBackTest, AControllerSetFalseIsPassedAlongAndSuppressesNothing) {
  Run("zone.TriggerController = false");
  EXPECT_FALSE(callbacks->TriggerController);
  PassThrough();
  EXPECT_THAT(Take(), ElementsAre("Enter Zone Ball false 3", "Stay Zone Ball false 3",
                                  "Exit Zone Ball false 3"));
}

// The zone object gets a 2D trigger as well, and Flat is not moved away from it, while the 3D ball
// stays outside. An empty journal therefore means that 2D contacts do not reach these callbacks.
TEST_F(TriggerCallBackTest, TwoDimensionalTriggersAreNotItsConcern) {
  callbacks->scene_object()->AddComponent<engine::BoxCollider2D>()->is_trigger = true;
  auto* flat = SceneObject::Create("Flat");
  flat->AddComponent<engine::BoxCollider2D>();
  flat->AddComponent<engine::Rigidbody2D>();
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(TriggerCallBackTest, DestroyReleasesAllThreeCallbacks) {
  const auto held = callbacks->shared_from_this();  // the release does not wait for the memory
  world.Destroy(callbacks->scene_object());
  Frame();
  // Drops the script's handle to the component, so that it plays no part in what the collection
  // finds.
  Run("zone = nil");
  for (const char* kind : {"Enter", "Stay", "Exit"}) EXPECT_TRUE(Ask("Released", kind)) << kind;
}

}  // namespace
