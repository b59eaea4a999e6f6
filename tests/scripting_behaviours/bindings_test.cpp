/*
 * Checks the behaviour components as scripts see them: adding them, finding them again, reading
 * and writing their properties, and the errors raised on misuse. Scripts report through Note into
 * the journal, which Take drains and the tests match line by line. The misuse cases are
 * table-driven and expect the error to surface in C++ as a ScriptError.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include "scripting/behaviours/lua_behaviour.h"
#include "tests/scripting_behaviours/behaviour_fixture.h"

using behaviours_test::BehaviourTest;
using testing::ElementsAre;

namespace {

TEST_F(BehaviourTest, ScriptsAddEveryKindToAnObjectAndFindItAgain) {
  Run(R"(local go = Engine.SceneObject.New("Made")
         for _, kind in ipairs({LuaBehaviour, LuaScriptBehaviour, LuaObjectBehaviour,
                                LuaMouseBehaviour, LuaTriggerBehaviour, LuaCollisionBehaviour,
                                LuaAnimatorBehaviour, CallLuaFunctionUpdate,
                                ColliderTriggerEventLuaCallBack}) do
           local added = go:AddComponent(kind)
           Note(tostring(added ~= nil) .. " " .. tostring(go:GetComponent(kind) == added))
         end)");
  // Take empties the journal, so the lines are kept in a local and both counts work on the same
  // copy.
  const auto lines = Take();
  // The six kinds that ask for a table do so as they are added.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ObjectBase Made"), 6);
  // One line per kind: the first true means that AddComponent returned something, the second that
  // GetComponent found that same component.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "true true"), 9);
}

TEST_F(BehaviourTest, TableAndScriptNameAreReadAndWrittenByScripts) {
  Run(R"(local b = Engine.SceneObject.New("Knob"):AddComponent(LuaScriptBehaviour)
         Note(b.luafile .. " " .. tostring(b.luaScript == live.Knob))
         b.luafile = "Other"
         b.luaScript = nil
         Note(b.luafile .. " " .. tostring(b.luaScript)))");
  // The journal also holds lines the recorder wrote itself, such as the request for the table, so
  // only the two noted lines are required.
  EXPECT_THAT(Take(), testing::IsSupersetOf({"Knob true", "Other nil"}));
}

// One misuse: setup and code are Lua chunks run in that order, and error is a part of the expected
// message. An empty setup does nothing.
struct MisuseCase {
  const char* name;
  const char* setup;  // runs a frame before `code`
  const char* code;
  const char* error;
};

class MisuseTest : public BehaviourTest, public testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, RaisesALuaErrorWithTheBindingsText) {
  // target stays a global so that both the setup and the code of a case can reach it.
  Run(R"(target = Engine.SceneObject.New("Target"):AddComponent(LuaScriptBehaviour))");
  Run(GetParam().setup);
  Frame();
  try {
    Run(GetParam().code);
    // Reached only if the code ran without raising; FAIL then ends the test here.
    FAIL() << "no error";
  } catch (const scripting::bind::ScriptError& e) {
    // Matching a substring leaves room for extra text around the binding's message, such as the
    // chunk name and line.
    EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().error));
  }
}

// The last case keeps a Lua reference to a destroyed component: the global target still exists,
// yet reading a property through it reports a nil value. The name field becomes the test's suffix,
// so it has to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Misuse, MisuseTest,
    testing::Values(
        MisuseCase{"InitializeWithANumber", "", "target:Initialize(5)",
                   "invalid arguments to method: LuaScriptBehaviour.Initialize"},
        MisuseCase{"TableOfAnotherType", "", "target.luaScript = 5",
                   "invalid value for property: LuaBehaviour.luaScript"},
        MisuseCase{
            "FunctionOfAnotherType", "",
            "Engine.SceneObject.New('F'):AddComponent(CallLuaFunctionUpdate).updateCallBack = {}",
            "invalid value for property: CallLuaFunctionUpdate.updateCallBack"},
        MisuseCase{"DestroyedBehaviour", "Engine.Object.Destroy(target)",
                   "local _ = target.luafile", "attempt to index luafile on a nil value"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
