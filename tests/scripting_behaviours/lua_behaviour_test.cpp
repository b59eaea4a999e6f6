/*
 * Tests the components that forward engine events to a Lua table: how they settle the script name,
 * get a table from the Lua function ObjectBase, call its Awake, pass events on and release it.
 * Make builds an object with the component; with false as second argument the object stays
 * inactive, so a test can set luafile or hand over a table before SetActive(true) runs the
 * creation. Entries in the Lua table scripts supply the table for a script name. Recording tables
 * journal their calls as table name, event and two arguments, and Take returns the lines since the
 * last Take, so the order of events is checked as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scripting/behaviours/event_behaviours.h"
#include "scripting/behaviours/lua_behaviour.h"
#include "tests/scripting_behaviours/behaviour_fixture.h"

using behaviours_test::BehaviourTest;
using engine::LogLevel;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Every kind that asks "ObjectBase" for its table follows the same lifecycle.
template <class Kind>
class ObjectBaseKindTest : public BehaviourTest {};

using ObjectBaseKinds =
    testing::Types<scripting::LuaScriptBehaviour, scripting::LuaObjectBehaviour,
                   scripting::LuaMouseBehaviour, scripting::LuaTriggerBehaviour,
                   scripting::LuaCollisionBehaviour, scripting::LuaAnimatorBehaviour>;
TYPED_TEST_SUITE(ObjectBaseKindTest, ObjectBaseKinds);

// "Hero Awake Hero nil" reads as table Hero, event Awake, the scene object Hero as first argument
// and nil as second. Creation and OnEnable happen inside Make, before any frame, while Start waits
// for the first frame and comes ahead of FixedUpdate.
TYPED_TEST(ObjectBaseKindTest, ForwardsEveryLifecycleEventToTheTableFromObjectBase) {
  auto* behaviour = this->template Make<TypeParam>("Hero");
  EXPECT_THAT(this->Take(),
              ElementsAre("ObjectBase Hero", "Hero Awake Hero nil", "Hero OnEnable nil nil"));
  this->Frame();
  EXPECT_THAT(this->Take(),
              ElementsAre("Hero Start nil nil", "Hero FixedUpdate nil nil", "Hero Update nil nil",
                          "Hero LateUpdate nil nil", "Hero OnGUI nil nil"));
  this->world.SetPaused(true);
  this->world.SetPaused(false);
  this->world.SetFocused(false);
  this->world.SetFocused(true);
  EXPECT_THAT(this->Take(),
              ElementsAre("Hero OnApplicationPause true nil", "Hero OnApplicationPause false nil",
                          "Hero OnApplicationFocus false nil", "Hero OnApplicationFocus true nil"));
  // Switching the component off and on repeats neither Awake nor Start.
  behaviour->set_enabled(false);
  behaviour->set_enabled(true);
  EXPECT_THAT(this->Take(), ElementsAre("Hero OnDisable nil nil", "Hero OnEnable nil nil"));
  // Whatever still holds the component, its table goes with the destroy.
  const auto held = behaviour->shared_from_this();
  // Destroy is deferred: the object still gets a whole frame of updates, and OnDisable and
  // OnDestroy follow at its end.
  this->world.Destroy(behaviour->scene_object());
  this->Frame();
  EXPECT_THAT(this->Take(), ElementsAre("Hero FixedUpdate nil nil", "Hero Update nil nil",
                                        "Hero LateUpdate nil nil", "Hero OnGUI nil nil",
                                        "Hero OnDisable nil nil", "Hero OnDestroy nil nil"));
  EXPECT_TRUE(this->Ask("Collected", "Hero")) << "the destroyed behaviour released its table";
  EXPECT_FALSE(this->Logged(LogLevel::Error));
}

// The copy's object is called "Chip(Clone)", as its Awake line shows, yet ObjectBase is asked for
// "Chip", so copies share the script of their original. The lines come from the copy alone; the
// original is not created again.
TYPED_TEST(ObjectBaseKindTest, ACloneAsksForTheBareScriptNameAndRunsItsOwnCreation) {
  auto* original = this->template Make<TypeParam>("Chip");
  this->Take();
  engine::SceneObject* copy = this->world.Instantiate(*original->scene_object());
  EXPECT_THAT(this->Take(), ElementsAre("ObjectBase Chip", "Chip Awake Chip(Clone) nil",
                                        "Chip OnEnable nil nil"));
  EXPECT_EQ(copy->GetComponent<TypeParam>()->luafile, "Chip");
}

TEST_F(BehaviourTest, TheQuitNotificationCallsOnApplicationQuitWithoutArguments) {
  Run(R"(scripts.Quitter = function()
           return { OnApplicationQuit = function(...) Util.Log("quit with " .. select("#", ...)) end }
         end)");
  Make<scripting::LuaScriptBehaviour>("Quitter");
  // Shutdown delivers the quit event by itself, without another frame. The script writes to the
  // engine log, which is where the test looks for it.
  world.Shutdown();
  // Exactly the two (empty) arguments of every table call.
  EXPECT_TRUE(log->Contains(LogLevel::Info, "quit with 2"));
}

// One scene object name and the script name that must come out of it.
struct NameCase {
  const char* object;
  const char* script;
};

class ScriptNameTest : public BehaviourTest, public testing::WithParamInterface<NameCase> {};

// The name is checked twice: as the argument that reached ObjectBase, and as the value left in
// luafile for others to read.
TEST_P(ScriptNameTest, DefaultScriptNameIsTheObjectNameWithoutClone) {
  auto* behaviour = Make<scripting::LuaScriptBehaviour>(GetParam().object);
  EXPECT_EQ(Take().at(0), std::string("ObjectBase ") + GetParam().script);
  EXPECT_EQ(behaviour->luafile, GetParam().script);
}

// "(Clone)" is removed wherever it stands and however often, so "Red(Clone) Card" becomes "Red
// Card". The match is case-sensitive, which leaves "Card(clone)" alone.
INSTANTIATE_TEST_SUITE_P(Names, ScriptNameTest,
                         testing::Values(NameCase{"Card(Clone)", "Card"},
                                         NameCase{"Card(Clone)(Clone)", "Card"},
                                         NameCase{"Red(Clone) Card", "Red Card"},
                                         NameCase{"Card(clone)", "Card(clone)"}));

// The removal of "(Clone)" applies to names derived from the object. A luafile set before the
// creation is passed on whole, even with that text in it, and for this the object has to start
// inactive.
TEST_F(BehaviourTest, AnExplicitScriptNameIsUsedAsItIs) {
  auto* behaviour = Make<scripting::LuaScriptBehaviour>("Seat(Clone)", false);
  behaviour->luafile = "Table/Seat(Clone)";
  behaviour->scene_object()->SetActive(true);
  EXPECT_EQ(Take().at(0), "ObjectBase Table/Seat(Clone)");
}

// With "none" the creation asks for no table, and events without a table are dropped silently.
TEST_F(BehaviourTest, ScriptNameNoneSkipsObjectBaseUntilATableIsHandedOver) {
  auto* behaviour = Make<scripting::LuaScriptBehaviour>("Loose", false);
  behaviour->luafile = "none";
  behaviour->scene_object()->SetActive(true);
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
  SetGlobal("target", behaviour);
  // Initialize calls Awake of the new table at once, without waiting for a frame.
  Run(R"(target:Initialize(Recording("Given")))");
  EXPECT_THAT(Take(), ElementsAre("Given Awake Loose nil"));
  // There is no Start line here: that event went by in the earlier frame, while no table was
  // bound, and it is not repeated for a table that comes later.
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Given FixedUpdate nil nil", "Given Update nil nil",
                                  "Given LateUpdate nil nil", "Given OnGUI nil nil"));
}

// A result of ObjectBase that is not a table; name labels the test case.
struct ObjectBaseResult {
  const char* name;
  const char* factory;  // Lua function of the script name
};

class ObjectBaseResultTest : public BehaviourTest,
                             public testing::WithParamInterface<ObjectBaseResult> {};

// The single journal line shows that ObjectBase was asked once and not again in the frame that
// followed. Such a result counts as having no script, so it leaves no error in the log.
TEST_P(ObjectBaseResultTest, LeavesTheBehaviourUnboundWithoutAnError) {
  Run(std::string("scripts.Odd = ") + GetParam().factory);
  auto* behaviour = Make<scripting::LuaScriptBehaviour>("Odd");
  Frame();
  EXPECT_THAT(Take(), ElementsAre("ObjectBase Odd"));
  EXPECT_FALSE(behaviour->luaScript);
  EXPECT_FALSE(Logged(LogLevel::Error));
}

// The text case returns the string 'table', which must not be mistaken for a value of type table.
INSTANTIATE_TEST_SUITE_P(Results, ObjectBaseResultTest,
                         testing::Values(ObjectBaseResult{"Number", "function() return 5 end"},
                                         ObjectBaseResult{"Nil", "function() return nil end"},
                                         ObjectBaseResult{"Nothing", "function() end"},
                                         ObjectBaseResult{"Text", "function() return 'table' end"}),
                         [](const auto& info) { return info.param.name; });

// What "ObjectBase" does to a table handed over before the creation hook ran.
struct HandedOverCase {
  const char* name;
  const char* factory;
  // True when the table handed over early must still be bound after ObjectBase has been called.
  bool keeps_table;
};

class HandedOverTableTest : public BehaviourTest,
                            public testing::WithParamInterface<HandedOverCase> {};

// The creation calls Awake on whichever table is bound once ObjectBase is done. A second "Early
// Awake" line therefore proves that the early table was kept, and the lack of any "Early" line
// proves that it was cleared or replaced.
TEST_P(HandedOverTableTest, ObjectBaseReplacesClearsOrKeepsIt) {
  Run(std::string("scripts.Late = ") + GetParam().factory);
  auto* behaviour = Make<scripting::LuaScriptBehaviour>("Late", false);
  SetGlobal("target", behaviour);
  Run(R"(target:Initialize(Recording("Early")))");
  // Throws away the Awake line that Initialize itself caused, which would otherwise look like a
  // kept table.
  Take();
  behaviour->scene_object()->SetActive(true);
  const auto lines = Take();
  EXPECT_EQ(lines.at(0), "ObjectBase Late");
  if (GetParam().keeps_table) {
    EXPECT_THAT(lines, testing::Contains("Early Awake Late nil"));
  } else {
    EXPECT_THAT(lines, testing::Not(testing::Contains(testing::StartsWith("Early"))));
  }
}

// Returning nothing and returning nil differ here: "function() end" yields no value and leaves the
// early table bound, while an explicit nil clears it. An error counts like no value. In the last
// case Recording is itself the factory, so it builds a new table named "Late".
INSTANTIATE_TEST_SUITE_P(
    Results, HandedOverTableTest,
    testing::Values(HandedOverCase{"NothingKeepsIt", "function() end", true},
                    HandedOverCase{"AnErrorKeepsIt", "function() error('no such script') end",
                                   true},
                    HandedOverCase{"NilClearsIt", "function() return nil end", false},
                    HandedOverCase{"ANumberClearsIt", "function() return 7 end", false},
                    HandedOverCase{"ATableReplacesIt", "Recording", false}),
    [](const auto& info) { return info.param.name; });

// A script that cannot be loaded is reported as a warning that carries the script name, the Lua
// message and the traceback. The error does not escape from Make.
TEST_F(BehaviourTest, AnErrorInObjectBaseIsAWarningWithItsTraceback) {
  Run(R"(scripts.Broken = function() error("no such script") end)");
  Make<scripting::LuaScriptBehaviour>("Broken");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "can not found luafile:Broken\n err:"));
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "no such script"));
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "stack traceback"));
  EXPECT_FALSE(Logged(LogLevel::Error));
}

// A missing ObjectBase is not treated like one that fails: the component stays unbound and neither
// a warning nor an error is logged.
TEST_F(BehaviourTest, WithoutObjectBaseTheBehaviourStaysUnbound) {
  Run("ObjectBase = nil");
  auto* behaviour = Make<scripting::LuaScriptBehaviour>("Orphan");
  Frame();
  EXPECT_FALSE(behaviour->luaScript);
  EXPECT_FALSE(Logged(LogLevel::Error));
  EXPECT_FALSE(Logged(LogLevel::Warning));
}

// The second argument of Recording names events to leave out, so this table starts without Update.
// The first frame is taken and dropped to get Start out of the way.
TEST_F(BehaviourTest, FunctionsAreLookedUpAnewForEveryEvent) {
  Run(R"(scripts.Late = function(name) return Recording(name, { Update = true }) end)");
  Make<scripting::LuaScriptBehaviour>("Late");
  Frame();
  Take();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Late FixedUpdate nil nil", "Late LateUpdate nil nil",
                                  "Late OnGUI nil nil"));
  // Changes the bound table in place. The added Update runs and the removed OnGUI falls silent in
  // the next frame, which would fail if the functions were cached when the table was bound.
  Run(R"(live.Late.Update = function() Note("Late Update added") end
         live.Late.OnGUI = nil)");
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Late FixedUpdate nil nil", "Late Update added",
                                  "Late LateUpdate nil nil"));
}

// Assigning luaScript binds the table without calling Awake, unlike Initialize. OnEnable has
// already gone by, but no frame has run yet, so the table still gets its Start.
TEST_F(BehaviourTest, TheBaseKindNeverAsksForATableAndForwardsOnceOneIsAssigned) {
  auto* behaviour = Make<scripting::LuaBehaviour>("Plain");
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(behaviour->luafile, "Plain") << "the creation still resolves the script name";
  Run(R"(Engine.SceneObject.Find("Plain"):GetComponent(LuaBehaviour).luaScript = Recording("Assigned"))");
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Assigned Start nil nil", "Assigned FixedUpdate nil nil",
                                  "Assigned Update nil nil", "Assigned LateUpdate nil nil",
                                  "Assigned OnGUI nil nil"));
  // Destroys the component alone and leaves its scene object in place; the table must be released
  // in this case too.
  world.Destroy(behaviour);
  Frame();
  Take();
  EXPECT_TRUE(Ask("Collected", "Assigned"));
}

// Handing over a table replaces the bound one and calls Awake on it. ObjectBase is not asked
// again, and the old table gets no farewell event.
TEST_F(BehaviourTest, InitializeWithATableRebindsAndCallsAwakeButNotTheCreationHook) {
  auto* behaviour = Make<scripting::LuaObjectBehaviour>("Seat");
  Take();
  SetGlobal("target", behaviour);
  Run(R"(target:Initialize(Recording("Other")))");
  EXPECT_THAT(Take(), ElementsAre("Other Awake Seat nil"));
  // A nil and a missing argument both count as "no table". That form runs the creation if it is
  // still due, so here it does nothing, and the bound table stays, as the Start line below shows.
  Run(R"(target:Initialize(nil) target:Initialize())");
  EXPECT_THAT(Take(), IsEmpty()) << "the creation hook has already run";
  Frame();
  EXPECT_EQ(Take().at(0), "Other Start nil nil");
}

// Both tables get Awake from Initialize straight away. On activation the "none" component skips
// ObjectBase and keeps its table, whose Awake then runs a second time. The other component asks
// ObjectBase as usual, and the answer pushes "Dropped" out before it hears anything more.
TEST_F(BehaviourTest, InitializeBeforeCreationKeepsItsTableOnlyWithScriptNameNone) {
  auto* keeps = Make<scripting::LuaScriptBehaviour>("Keeps", false);
  keeps->luafile = "none";
  auto* replaced = Make<scripting::LuaScriptBehaviour>("Replaced", false);
  SetGlobal("keeps", keeps);
  SetGlobal("replaced", replaced);
  Run(R"(keeps:Initialize(Recording("Handed"))
         replaced:Initialize(Recording("Dropped")))");
  EXPECT_THAT(Take(), ElementsAre("Handed Awake Keeps nil", "Dropped Awake Replaced nil"));
  keeps->scene_object()->SetActive(true);
  replaced->scene_object()->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("Handed Awake Keeps nil", "Handed OnEnable nil nil",
                                  "ObjectBase Replaced", "Replaced Awake Replaced nil",
                                  "Replaced OnEnable nil nil"));
}

// An empty table reference makes Initialize run the whole creation, ObjectBase included, although
// the object is inactive. isAwaked records this, so the later activation adds OnEnable and does
// not create again.
TEST_F(BehaviourTest, InitializeWithoutATableOnAnInactiveObjectRunsTheCreationAtOnce) {
  auto* behaviour = Make<scripting::LuaScriptBehaviour>("Eager", false);
  behaviour->Initialize(scripting::bind::LuaTable());
  EXPECT_THAT(Take(), ElementsAre("ObjectBase Eager", "Eager Awake Eager nil"));
  EXPECT_TRUE(behaviour->isAwaked);
  behaviour->scene_object()->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("Eager OnEnable nil nil")) << "created only once";
}

TEST_F(BehaviourTest, AnErrorInAnEventIsLoggedWithItsTracebackAndTheNextFrameRuns) {
  Run(R"(scripts.Faulty = function(name)
           local t = Recording(name)
           t.Update = function() error("update went wrong") end
           return t
         end)");
  Make<scripting::LuaScriptBehaviour>("Faulty");
  Frame();
  // The message names the event and the script, so a failing function can be found among many
  // components.
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Lua error in Update of Faulty: "));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "update went wrong"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "stack traceback"));
  Take();
  // The faulty Update notes nothing, hence the gap in the list. LateUpdate and OnGUI still follow
  // it, so an error ends one call and not the rest of the frame.
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Faulty FixedUpdate nil nil", "Faulty LateUpdate nil nil",
                                  "Faulty OnGUI nil nil"));
}

// The script replaces the recorded Awake to keep its object, and Update then destroys that object
// while its own function is running. The rest of the frame still reaches the table, and OnDisable
// and OnDestroy come last.
TEST_F(BehaviourTest, ACallbackThatDestroysItsOwnObjectEndsItAtTheEndOfTheFrame) {
  Run(R"(scripts.Doomed = function(name)
           local t = Recording(name)
           t.Awake = function(go) t.go = go end
           t.Update = function() Engine.Object.Destroy(t.go) Note("destroying") end
           return t
         end)");
  // The reference turns false once the object is destroyed, which a plain pointer could not show.
  engine::Ref<engine::SceneObject> object(
      Make<scripting::LuaScriptBehaviour>("Doomed")->scene_object());
  Take();
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Doomed Start nil nil", "Doomed FixedUpdate nil nil",
                                  "destroying", "Doomed LateUpdate nil nil", "Doomed OnGUI nil nil",
                                  "Doomed OnDisable nil nil", "Doomed OnDestroy nil nil"));
  EXPECT_FALSE(object);
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(Logged(LogLevel::Error));
}

// The release of the table must not depend on OnDestroy returning normally; otherwise one faulty
// script would keep its table alive.
TEST_F(BehaviourTest, AnErrorInOnDestroyStillReleasesTheTable) {
  Run(R"(scripts.Grudge = function(name)
           local t = Recording(name)
           t.OnDestroy = function() error("not going") end
           return t
         end)");
  world.Destroy(Make<scripting::LuaScriptBehaviour>("Grudge")->scene_object());
  Frame();
  EXPECT_TRUE(log->Contains(LogLevel::Error, "not going"));
  EXPECT_TRUE(Ask("Collected", "Grudge"));
}

}  // namespace
