// The binding mechanism against real Lua: overloads, properties, handles, references, values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/loom.h"
#include "engine/scene_object.h"
#include "scripting/bind/area.h"
#include "scripting/bind/ref.h"
#include "tests/scripting/lua_fixture.h"

namespace {

// A name in a fixed buffer, as protocol structures hold texts: a longer text is refused when
// the argument is read.
struct ShortName {
  char text[8] = {};
};

// A value whose copies can be refused, as a copy that cannot get its memory would be.
struct Fragile {
  // Only copy construction can be refused; making a new value and assigning to an existing one
  // still work while the flag is set.
  Fragile() = default;
  Fragile(const Fragile&) {
    if (refuse_copies) throw std::runtime_error("the copy was refused");
  }
  Fragile& operator=(const Fragile&) = default;
  // One flag for the whole process, so it affects every Fragile, including those held by Lua.
  static inline bool refuse_copies = false;
};

// Refuses Fragile's copies while it lives.
struct RefusedCopies {
  // The destructor clears the flag even when a test leaves early. It always sets false, so two of
  // these must not be nested: the inner one would end the refusal for both.
  RefusedCopies() { Fragile::refuse_copies = true; }
  ~RefusedCopies() { Fragile::refuse_copies = false; }
};

// A shell function handed to Lua that counts its calls.
struct CountedFunction : core::ScriptFunction {
  void Call(const core::ScriptValues&) override { ++calls; }
  int calls = 0;
};

}  // namespace

namespace scripting::bind {
// Marks Fragile as a type that crosses to Lua by value. It has to stand before the first use that
// would instantiate the general template.
template <>
struct IsValueType<Fragile> : std::true_type {};

template <>
struct Stack<ShortName> {
  // Looks at the actual type. lua_isstring would also accept numbers, and lua_tolstring would then
  // turn them into texts in place.
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static ShortName Get(lua_State* L, int i) {
    size_t length = 0;
    const char* text = lua_tolstring(L, i, &length);
    // The comparison is >= because one byte is kept for the closing zero: the 8-byte buffer takes
    // at most 7 characters. "short" has 5 and fits, while the 15 of "a name too long" are refused.
    // The check must come before the copy, which would otherwise run past the buffer.
    if (length >= sizeof(ShortName::text))
      throw std::length_error("a name of " + std::to_string(length) + " bytes does not fit");
    ShortName name;
    // Copies no closing zero; the buffer was zeroed when name was made, and at least one byte of
    // it remains.
    std::memcpy(name.text, text, length);
    return name;
  }
  static std::string Name() { return "string"; }
};
}  // namespace scripting::bind

namespace {

using scripting::bind::ByteArray;
using scripting::bind::LuaFunction;
using scripting::bind::LuaRef;
using scripting::bind::LuaTable;
using scripting::bind::Registry;
using scripting::bind::Select;
using testing::HasSubstr;

// A plain class held by shared_ptr in Lua. Its Add overloads and AddText are all bound under the
// one name Add, so a call has to be sorted out by count and type of arguments.
struct Counter {
  Counter() = default;
  explicit Counter(int start) : value(start) {}
  int Add(int n) { return value += n; }
  int Add(int a, int b) { return value += a + b; }
  int AddText(const std::string& n) { return value += std::stoi(n); }
  // A left-out factor counts as 10, which makes it easy to tell from a factor that was passed: 19
  // gives 190 without one and 38 with 2.
  int Scaled(std::optional<int> factor) const { return value * factor.value_or(10); }
  void Fail() { throw std::runtime_error("the counter broke"); }
  // Makes a new instance with the same value, so a test can tell equal contents from the same
  // object.
  std::shared_ptr<Counter> Twin() const { return std::make_shared<Counter>(value); }

  int value = 0;
  std::string label = "counter";
  // Shared by all counters and kept from test to test; a test that reads it has to set it first.
  static inline int total = 0;
};

class Probe : public engine::Behaviour {
 public:
  void Hit() { ++hits; }
  int hits = 0;
};

// Adds a member that Probe lacks, so a handle that knows only the base class would show at once.
class SubProbe : public Probe {
 public:
  int Depth() const { return 2; }
};

// Counts calls of a static that receives an object (nullptr for a destroyed one).
int ProbeOrNull(Probe* probe) {
  // A live probe counts up from 0, so -1 cannot be mistaken for its hits.
  return probe ? probe->hits : -1;
}

// Built on the first call and then shared by all tests in the process; it is held by pointer and
// not deleted, so no destructor runs at exit. The result of Registry::Global() is not used: the
// call is made for its effect, before the classes here that build on the engine's are registered.
Registry& TestRegistry() {
  static Registry* registry = [] {
    Registry::Global();
    auto* r = new Registry();
    // Property makes a member that scripts can only read, and Field one they can also set, so
    // value and label behave differently although both are plain public members. Names in braces
    // are the parameter names.
    r->Class<Counter>("Counter")
        .Constructor<>()
        .Constructor<int>({"start"})
        .Method("Add", Select<int(int)>(&Counter::Add), {"n"})
        .Method("Add", Select<int(int, int)>(&Counter::Add), {"a", "b"})
        .Method("Add", &Counter::AddText, {"text"})
        .Method("Scaled", &Counter::Scaled, {"factor"})
        .Method("Fail", &Counter::Fail)
        .Method("Twin", &Counter::Twin)
        .Property("value", &Counter::value)
        .Field("label", &Counter::label)
        .StaticField("total", &Counter::total)
        .Constant("LIMIT", 99)
        .Static("Named", [](ShortName name) { return std::string(name.text); }, {"name"})
        .Static("Keep", [](Fragile) {}, {"value"});
    r->Value<Fragile>("Fragile").Constructor<>();
    // The second type names the base, through which members such as enabled and sceneObject are
    // inherited. Addable lets scripts pass the class to AddComponent.
    r->Class<Probe, engine::Behaviour>("Probe")
        .Method("Hit", &Probe::Hit)
        .Property("hits", &Probe::hits)
        .Static("HitsOf", &ProbeOrNull, {"probe"})
        .Addable();
    r->Class<SubProbe, Probe>("SubProbe").Method("Depth", &SubProbe::Depth).Addable();
    r->Complete();
    return r;
  }();
  return *registry;
}

class BindTest : public scripting_test::LuaFixture {
 protected:
  // Puts the test classes into the fixture's fresh Lua state, beside the shell's own bindings; the
  // registry itself is the same for each test.
  BindTest() { TestRegistry().Install(L()); }

  // Pushes an engine object into the global `name`.
  template <class T>
  void SetGlobal(const char* name, T* object) {
    // Push leaves one value on the stack and lua_setglobal removes it, so the stack is as high
    // afterwards as before.
    scripting::bind::Push(L(), object);
    lua_setglobal(L(), name);
  }
};

// The calls build on one counter, so their order matters: 5 + 1 = 6, then + 1 + 2 = 9, then + 10 =
// 19. Scaled only reads: 19 * 10 = 190 and 19 * 2 = 38. The last call passes the counter itself as
// the first argument and gives 19 + 1 = 20.
TEST_F(BindTest, OverloadsAreChosenByArgumentCountAndTypes) {
  Run("c = Counter.New(5)");
  EXPECT_EQ(Eval<int>("c:Add(1)"), 6);
  EXPECT_EQ(Eval<int>("c:Add(1, 2)"), 9);
  EXPECT_EQ(Eval<int>("c:Add('10')"), 19);
  EXPECT_EQ(Eval<int>("Counter.New():Add(4)"), 4);
  EXPECT_EQ(Eval<int>("c:Scaled()"), 190) << "a trailing optional may be left out";
  EXPECT_EQ(Eval<int>("c:Scaled(2)"), 38);
  EXPECT_EQ(Eval<int>("Counter.Add(c, 1)"), 20) << "methods are fields of the class table too";
}

TEST_F(BindTest, NumericTextsConvertOnlyWhereNoOverloadTakesThemAsTheyAre) {
  struct Case {
    const char* code;
    int result;
    const char* why;
  };
  // Each row makes its own counter, so rows do not affect each other. In the second, '1' and '2'
  // fit the two-integer overload only after conversion: 5 + 1 + 2 = 8. In the last, nil leaves the
  // factor at its default: 2 * 10 = 20.
  const Case cases[] = {
      {"Counter.New(5):Add('10')", 15, "the text overload takes the text as it is"},
      {"Counter.New(5):Add('1', '2')", 8, "no overload takes two texts: they convert"},
      {"Counter.New('7').value", 7, "a constructor converts too"},
      {"Counter.New(2):Scaled('3')", 6, "a name bound once converts, also for optionals"},
      {"Counter.New(2):Scaled(nil)", 20, "nil is a left-out optional"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval<int>(c.code), c.result) << c.code << ": " << c.why;
}

// The message is only part of the full error, since Lua puts the chunk's name and line in front.
struct ErrorCase {
  const char* code;
  const char* message;
};

// The text begins as it always has; the part in parentheses names the argument and why.
TEST_F(BindTest, ArgumentsThatFitNoOverloadRaiseTheFixedTextsNamingTheArgument) {
  // In a call with a colon the object is not counted, so the true in Add(true) is argument #1;
  // when the object itself is wrong, that is reported as #1 too. A nil that was written out counts
  // as given: Add(1, nil) is measured against the two-argument overload and fails at #2, while
  // Add() reports no value. Conversion goes one way only, as Util.MD5(12) shows: a number is not
  // taken for a text.
  const ErrorCase cases[] = {
      {"Counter.New(1):Add(true)",
       "invalid arguments to method: Counter.Add (argument #1: integer expected, got boolean)"},
      {"Counter.New(1):Add(1, nil)",
       "invalid arguments to method: Counter.Add (argument #2: integer expected, got nil)"},
      {"Counter.New(1):Add()",
       "invalid arguments to method: Counter.Add (argument #1: integer expected, got no value)"},
      {"Counter.New(1):Add(1, 2, 3)",
       "invalid arguments to method: Counter.Add (at most 2 arguments expected, got 3)"},
      {"Counter.New(1).Add(1)",
       "invalid arguments to method: Counter.Add (argument #1: Counter expected, got number)"},
      {"Counter.Add(1, 1)",
       "invalid arguments to method: Counter.Add (argument #1: Counter expected, got number)"},
      {"Counter.New(1):Scaled('x')",
       "invalid arguments to method: Counter.Scaled (argument #1: integer|nil expected, got "
       "string)"},
      {"Counter.New(1):Scaled('3x')",
       "invalid arguments to method: Counter.Scaled (argument #1: integer|nil expected, got "
       "string)"},
      {"Counter.New('x')",
       "invalid arguments to ctor method: Counter.New (argument #1: integer expected, got string)"},
      {"Counter.New(1, 2)",
       "invalid arguments to ctor method: Counter.New (at most 1 argument expected, got 2)"},
      {"Engine.Vector3.New('a', 'b', 'c')",
       "invalid arguments to ctor method: Engine.Vector3.New (argument #1: number expected, got "
       "string)"},
      {"Engine.ByteArray.New('x')",
       "invalid arguments to ctor method: Engine.ByteArray.New (argument #1: integer expected, "
       "got string)"},
      {"Util.MD5(12)",
       "invalid arguments to method: Util.MD5 (argument #1: string expected, got number)"},
      {"Probe.HitsOf(Counter.New(1))",
       "invalid arguments to method: Probe.HitsOf (argument #1: Probe|nil expected, got "
       "Counter)"},
  };
  for (const ErrorCase& c : cases) EXPECT_THAT(ErrorOf(c.code), HasSubstr(c.message)) << c.code;
  // MatchesRegex has to match the whole text, hence the wildcards at both ends. The 1 is the line
  // of the chunk on which the call stands.
  EXPECT_THAT(ErrorOf("Counter.New(1):Add(true)"),
              testing::MatchesRegex(".*:1: invalid arguments to method: Counter\\.Add \\(.*"))
      << "the text still begins where the call is";
}

// Reading an argument may throw (a text that does not fit, a copy that cannot be made): that is
// a Lua error with the text, the function is not called, and the state goes on.
TEST_F(BindTest, ArgumentReadsThatThrowBecomeLuaErrorsAndTheStateStaysUsable) {
  auto native = std::make_shared<CountedFunction>();
  scripting::bind::PushFunction(L(), native);
  lua_setglobal(L(), "native");
  // Made before RefusedCopies starts, so that creating the value and storing it cannot run into
  // the refusal.
  Run("fragile = Fragile.New()");
  // Lasts to the end of the test. The calls used to check that the state still works therefore
  // take no Fragile.
  RefusedCopies refused;
  const ErrorCase cases[] = {
      {"Counter.Named('a name too long')", "a name of 15 bytes does not fit"},
      {"Counter.Keep(fragile)", "the copy was refused"},
      {"native('text', fragile)", "the copy was refused"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_THAT(ErrorOf(c.code), HasSubstr(c.message)) << c.code;
    // Checked after each error and not just once at the end, so a damaged state is traced to the
    // case that caused it.
    EXPECT_EQ(Eval<int>("Counter.New(2):Add(1)"), 3) << "after " << c.code;
  }
  // The first argument of the failed call, 'text', was readable. The count of 0 shows that the
  // function is not entered with only some of its arguments.
  EXPECT_EQ(native->calls, 0);
  EXPECT_EQ(Eval<std::string>("Counter.Named('short')"), "short");
  Run("native('text', 1)");
  EXPECT_EQ(native->calls, 1);
}

TEST_F(BindTest, PropertiesReadWriteAndRefuseWhatTheyMust) {
  Run("c = Counter.New(3)");
  EXPECT_EQ(Eval<int>("c.value"), 3);
  EXPECT_EQ(Eval<std::string>("c.label"), "counter");
  Run("c.label = 'renamed'");
  EXPECT_EQ(Eval<std::string>("c.label"), "renamed");
  Run("Counter.total = 12");
  EXPECT_EQ(Counter::total, 12);
  // The whole text must be a number: '13' is converted, while '13 apples' below is refused.
  Run("Counter.total = '13'");
  EXPECT_EQ(Counter::total, 13) << "a numeric string counts as a number, as for a call";
  EXPECT_EQ(Eval<int>("Counter.LIMIT"), 99);
  EXPECT_THAT(ErrorOf("c.value = 4"), HasSubstr("property Counter.value is read-only"));
  // The number 4 is not turned into a text for label, in line with the rule for call arguments.
  EXPECT_THAT(ErrorOf("c.label = 4"), HasSubstr("invalid value for property: Counter.label"));
  EXPECT_THAT(ErrorOf("Counter.total = '13 apples'"),
              HasSubstr("invalid value for property: Counter.total"));
  EXPECT_THAT(ErrorOf("Counter.LIMIT = 1"), HasSubstr("property Counter.LIMIT is read-only"));
  // Reading and writing differ for an unknown name: the write is an error, so a misspelt
  // assignment is noticed, while the read gives nil as for an ordinary Lua table.
  EXPECT_THAT(ErrorOf("c.nothing = 1"), HasSubstr("Counter has no member nothing that can be set"));
  EXPECT_TRUE(Eval<bool>("c.nothing == nil")) << "an unknown member reads as nil";
}

// Covers an exception from a bound method and one from a shell function that meets a missing file.
// Both must arrive as Lua errors that keep the original text.
TEST_F(BindTest, ExceptionsOfTheShellBecomeLuaErrorsWithTheirText) {
  EXPECT_THAT(ErrorOf("Counter.New(1):Fail()"), HasSubstr("the counter broke"));
  EXPECT_THAT(ErrorOf("Util.md5file('/no/such/file')"), HasSubstr("md5file() fail, error:"));
}

// Pushing the same shared_ptr twice must give the same Lua value. rawequal checks this without any
// metamethod, so a custom == cannot hide a second handle. The twin also holds 7 and is still
// unequal, which shows that == compares instances and not contents.
TEST_F(BindTest, SharedInstancesKeepOneHandleAndCompareByIdentity) {
  auto counter = std::make_shared<Counter>(7);
  scripting::bind::Push(L(), counter);
  lua_setglobal(L(), "a");
  scripting::bind::Push(L(), counter);
  lua_setglobal(L(), "b");
  EXPECT_TRUE(Eval<bool>("rawequal(a, b)"));
  EXPECT_TRUE(Eval<bool>("a == b"));
  EXPECT_FALSE(Eval<bool>("a == a:Twin()"));
  Run("a:Add(1)");
  EXPECT_EQ(counter->value, 8) << "Lua works on the shell's instance";
}

TEST_F(BindTest, EngineObjectHandlesReadAsDestroyedOnceTheObjectIsGone) {
  auto* go = engine::SceneObject::Create("probe host");
  auto* probe = go->AddComponent<Probe>();
  SetGlobal("p", probe);
  SetGlobal("again", probe);
  EXPECT_TRUE(Eval<bool>("rawequal(p, again) and p == again"));
  Run("p:Hit()");
  EXPECT_EQ(probe->hits, 1);
  EXPECT_EQ(Eval<int>("Probe.HitsOf(p)"), 1);
  EXPECT_EQ(Eval<std::string>("p.sceneObject.name"), "probe host");

  engine::World::Get().Destroy(go);
  // A frame passes between the request to destroy the object and the checks, so the destruction
  // has taken effect when the handles are used.
  Frame();
  // Reading a property, calling a method and setting a property each go their own way through the
  // binding, so each is checked on the dead handle.
  EXPECT_THAT(ErrorOf("return p.hits"), HasSubstr("attempt to index hits on a nil value"));
  EXPECT_THAT(ErrorOf("p:Hit()"), HasSubstr("attempt to index Hit on a nil value"));
  EXPECT_THAT(ErrorOf("p.enabled = false"), HasSubstr("attempt to index enabled on a nil value"));
  EXPECT_EQ(Eval<int>("Probe.HitsOf(p)"), -1) << "a destroyed object is passed as nullptr";
  EXPECT_TRUE(Eval<bool>("Engine.Object.IsNull(p)"));
  EXPECT_EQ(Eval<std::string>("tostring(p)"), "null");
  EXPECT_TRUE(Eval<bool>("p == again")) << "two destroyed handles are both null";
}

TEST_F(BindTest, DerivedClassesInheritMembersAndAreSeenAsTheirDynamicClass) {
  auto* go = engine::SceneObject::Create("host");
  SubProbe* sub = go->AddComponent<SubProbe>();
  // The cast hides the real class from Push, so Depth can be found only if the binding looks at
  // the object's dynamic type.
  SetGlobal("p", static_cast<Probe*>(sub));
  EXPECT_EQ(Eval<int>("p:Depth()"), 2) << "pushed as Probe*, seen as SubProbe";
  // Hit comes from Probe and enabled from Behaviour, one and two levels above SubProbe.
  Run("p:Hit(); p.enabled = false");
  EXPECT_EQ(sub->hits, 1);
  EXPECT_FALSE(sub->enabled());
  EXPECT_EQ(Eval<int>("Probe.HitsOf(p)"), 1) << "a SubProbe fits a Probe parameter";
  EXPECT_THAT(Eval<std::string>("tostring(p)"), HasSubstr("host (SubProbe)"));
}

// Class tables serve as arguments here. The component is added as SubProbe and found by its base
// Probe, and both calls must give the same handle.
TEST_F(BindTest, ScriptsAddAndFindComponentsByClass) {
  Run(R"(
    go = Engine.SceneObject.New("made")
    added = go:AddComponent(SubProbe)
    found = go:GetComponent(Probe)
  )");
  EXPECT_TRUE(Eval<bool>("rawequal(added, found)"));
  EXPECT_TRUE(Eval<bool>("go:GetComponent(Engine.Transform) ~= nil"));
  // Two different refusals: Transform is a known class that scripts may not add, while 42 is not a
  // class at all and already fails as an argument.
  EXPECT_THAT(ErrorOf("go:AddComponent(Engine.Transform)"), HasSubstr("cannot be added"));
  EXPECT_THAT(ErrorOf("go:AddComponent(42)"), HasSubstr("invalid arguments to method"));
}

TEST_F(BindTest, ValuesAreCopiedAcrossAndChangedInPlaceInLua) {
  auto* go = engine::SceneObject::Create("moved");
  SetGlobal("t", &go->transform());
  // v is changed only after it was assigned, so a transform that shared it would read (9, 2, 3).
  // The sum uses the changed v: (9, 2, 3) + (1, 1, 1) * 2 = (11, 4, 5).
  Run(R"(
    v = Engine.Vector3.New(1, 2, 3)
    t.position = v
    v.x = 9
    w = v + Engine.Vector3.one * 2
  )");
  EXPECT_EQ(go->transform().position(), glm::vec3(1, 2, 3)) << "the transform got a copy";
  EXPECT_EQ(Eval<glm::vec3>("v"), glm::vec3(9, 2, 3));
  EXPECT_EQ(Eval<glm::vec3>("w"), glm::vec3(11, 4, 5));
  // The two sides are separate values, so == has to compare their components, unlike == on shared
  // instances.
  EXPECT_TRUE(Eval<bool>("Engine.Vector3.New(1, 2, 3) == t.position"));
  EXPECT_EQ(Eval<std::string>("tostring(Engine.Vector3.New(1, 2, 3))"), "(1.00, 2.00, 3.00)");
  // A colour given without its fourth component is opaque: alpha becomes 1.
  EXPECT_EQ(Eval<glm::vec4>("Engine.Color.New(1, 0, 0)"), glm::vec4(1, 0, 0, 1));
}

TEST_F(BindTest, ScriptValuesCrossBothWays) {
  auto* go = engine::SceneObject::Create("valued");
  // Returns its arguments unchanged, so each value passed below crosses into Lua and back out
  // again.
  Run("f = function(...) return ... end");
  Run("tbl = {1, 2}");
  auto results =
      lua.CallByName("f", {true, 2.5, std::string("text"), std::monostate{}, std::any(go),
                           std::any(std::make_shared<Counter>(4)), std::any(glm::vec3(1, 2, 3)),
                           std::any(std::vector<int32_t>{4, 5})});
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 8u);
  const auto& r = *results;
  EXPECT_EQ(std::get<bool>(r[0]), true);
  EXPECT_EQ(std::get<double>(r[1]), 2.5);
  EXPECT_EQ(std::get<std::string>(r[2]), "text");
  // The nil in the middle keeps its place; the values after it do not move up.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r[3]));
  EXPECT_EQ(std::any_cast<engine::SceneObject*>(std::get<std::any>(r[4])), go);
  EXPECT_EQ(std::any_cast<std::shared_ptr<Counter>>(std::get<std::any>(r[5]))->value, 4);
  EXPECT_EQ(std::any_cast<glm::vec3>(std::get<std::any>(r[6])), glm::vec3(1, 2, 3));
  // The vector of integers does not come back as a vector: Lua receives it as a table, and a table
  // returns as a LuaTable. Its length is therefore read through the Lua stack, and the pop
  // afterwards restores the stack's height.
  auto list = std::any_cast<LuaTable>(std::get<std::any>(r[7]));
  lua_State* state = L();
  list.Push(state);
  EXPECT_EQ(lua_objlen(state, -1), 2u);
  lua_pop(state, 1);

  auto table = lua.CallByName("f", {});
  Run("function give() return tbl, print end");
  auto given = lua.CallByName("give", {});
  ASSERT_TRUE(given && given->size() == 2);
  // any_cast throws when the held type is another one, so the absence of an exception is the
  // check. A table arrives as LuaTable, and a function, even a built-in one like print, as a
  // ScriptFunction.
  EXPECT_NO_THROW(std::any_cast<LuaTable>(std::get<std::any>((*given)[0])));
  EXPECT_NO_THROW(
      std::any_cast<std::shared_ptr<core::ScriptFunction>>(std::get<std::any>((*given)[1])));
}

TEST_F(BindTest, FunctionReferencesAreHeldUntilReleasedAndNeverCalledAfter) {
  Run("calls = 0; function bump(n) calls = calls + (n or 1) end");
  lua_getglobal(L(), "bump");
  auto held = std::make_shared<LuaFunction>(LuaRef::FromStack(L(), -1));
  // FromStack leaves the function on the stack, so it is popped here to match lua_getglobal.
  lua_pop(L(), 1);
  // Removes the global name and collects, so that the held reference is the only thing that can
  // still keep the function alive.
  Run("bump = nil; collectgarbage()");
  held->Call({2.0});
  EXPECT_EQ(Eval<int>("calls"), 2) << "the reference keeps the function alive";
  held->Release();
  held->Call({2.0});
  EXPECT_EQ(Eval<int>("calls"), 2) << "a released function is never called";
  // A released function reports missing and not failed, so a caller can tell it from one that ran
  // into an error.
  EXPECT_TRUE(held->Invoke({}).missing());
}

TEST_F(BindTest, ReferencesOutlivingTheirStateAreInert) {
  auto state = std::make_unique<scripting::bind::LuaState>();
  state->Run("function f() end", "test");
  lua_getglobal(state->L(), "f");
  LuaFunction fn(LuaRef::FromStack(state->L(), -1));
  lua_pop(state->L(), 1);
  // The state goes first, on purpose. Both the calls below and the destructor of fn at the end of
  // the test then run without a state to turn to.
  state.reset();
  EXPECT_FALSE(fn.alive());
  EXPECT_TRUE(fn.Invoke({}).missing());
}

TEST_F(BindTest, AReferenceDroppedOnAnotherThreadIsReleasedOnTheMainThread) {
  // The loom component has to exist before the reference is dropped, since it carries work from
  // other threads to the main thread.
  engine::SceneObject::Create("loom")->AddComponent<core::Loom>();
  // A table with weak values does not keep its entry alive. The entry disappears in a collection
  // once no other reference holds it, so weak[1] shows whether the slot behind ref has been
  // released.
  Run("weak = setmetatable({}, { __mode = 'v' }); weak[1] = {}");
  Run("__held = weak[1]");
  lua_getglobal(L(), "__held");
  auto ref = std::make_unique<LuaRef>(LuaRef::FromStack(L(), -1));
  lua_pop(L(), 1);
  Run("__held = nil");
  // The thread owns the reference and drops it; join makes sure that this has happened before the
  // check. A Lua state must not be used from two threads at once, so the release itself has to
  // wait.
  std::thread([r = std::move(ref)]() mutable { r.reset(); }).join();
  Run("collectgarbage()");
  EXPECT_TRUE(Eval<bool>("weak[1] ~= nil")) << "not touched from the other thread";
  Frame();  // the release runs on the main thread, through the dispatcher
  Run("collectgarbage()");
  EXPECT_TRUE(Eval<bool>("weak[1] == nil"));
}

TEST_F(BindTest, TableCallsLookTheFunctionUpAfreshAndReportErrors) {
  Run("obj = { n = 0 }");
  lua_getglobal(L(), "obj");
  LuaTable table(LuaRef::FromStack(L(), -1));
  lua_pop(L(), 1);
  // The field does not exist yet. It is defined only after the LuaTable was made and is still
  // found on the next call, so the lookup cannot have been done in advance.
  EXPECT_TRUE(table.CallField("Update").missing());
  Run("function obj.Update() obj.n = obj.n + 1 end");
  EXPECT_TRUE(table.CallField("Update").called());
  EXPECT_EQ(Eval<int>("obj.n"), 1);
  Run("function obj.Update() error('update broke') end");
  const auto failed = table.CallField("Update");
  EXPECT_TRUE(failed.failed());
  EXPECT_THAT(failed.error, HasSubstr("update broke"));
  EXPECT_THAT(failed.error, HasSubstr("stack traceback"));
  // The lookup itself now runs script code that raises. It therefore has to happen under the same
  // protection as the call, or the error would have no handler.
  Run("setmetatable(obj, { __index = function(_, k) error('no ' .. k) end })");
  EXPECT_THAT(table.CallField("Missing").error, HasSubstr("no Missing"))
      << "a raising __index is caught, not a panic";
}

TEST_F(BindTest, InternedFieldNamesServeEveryState) {
  // One static name is used with two states. An interned string belongs to the state that made it,
  // so what is kept for one must not be handed to the other.
  static const scripting::bind::FieldName kTick{"Tick"};
  auto table_of = [](scripting::bind::LuaState& state, const char* code) {
    state.Run(code, "table");
    lua_getglobal(state.L(), "obj");
    LuaTable table(LuaRef::FromStack(state.L(), -1));
    lua_pop(state.L(), 1);
    return table;
  };
  const LuaTable here = table_of(lua, "obj = { n = 0, Tick = function() obj.n = obj.n + 1 end }");
  scripting::bind::LuaState other;
  const LuaTable there = table_of(other, "obj = { Tick = function() error('other state') end }");
  // Each state's function gives a different result, a count or an error, so a mix-up would show.
  // Two rounds make obj.n 2.
  for (int round = 0; round < 2; ++round) {  // alternating states reuse each state's own name
    EXPECT_TRUE(here.CallField(kTick).called());
    EXPECT_THAT(there.CallField(kTick).error, HasSubstr("other state"));
  }
  EXPECT_EQ(Eval<int>("obj.n"), 2);
  // Only the name is kept, not the function found under it: once the field is removed, the next
  // call reports it as missing.
  Run("obj.Tick = nil");
  EXPECT_TRUE(here.CallField(kTick).missing());
}

TEST_F(BindTest, ByteArraysAreLiveBothWays) {
  // Pushing shares the bytes and does not copy them, so a write from either side is seen by the
  // other. Indexes start at 0, unlike Lua's own tables: b[0] + b[2] is 1 + 3, and b[3] is already
  // out of range. Length and #b are both 3.
  ByteArray bytes(std::vector<uint8_t>{1, 2, 3});
  scripting::bind::Push(L(), bytes);
  lua_setglobal(L(), "b");
  EXPECT_EQ(Eval<int>("b.Length + #b"), 6);
  EXPECT_EQ(Eval<int>("b[0] + b[2]"), 4);
  Run("b[1] = 200");
  EXPECT_EQ(bytes.bytes()[1], 200);
  bytes.bytes()[0] = 42;
  EXPECT_EQ(Eval<int>("b[0]"), 42);
  EXPECT_THAT(ErrorOf("return b[3]"), HasSubstr("out of range"));
  EXPECT_THAT(ErrorOf("b[-1] = 0"), HasSubstr("out of range"));
  // The expected text is built with an explicit length, because a literal would end at its first
  // zero byte.
  EXPECT_EQ(Eval<std::string>("Engine.ByteArray.New(2):ToString()"), std::string(2, '\0'));
}

TEST_F(BindTest, APlainBoundCallAllocatesNothingInLua) {
  Run("c = Counter.New(0); function loop(n) for i = 1, n do c:Add(1) end end");
  // With the collector stopped, memory is only added, so the difference between the two readings
  // is what the calls allocated. Lua reports whole kilobytes and the remaining bytes separately;
  // 1024 times the first plus the second gives bytes. The collector is started again before
  // returning.
  auto allocated_by = [&](double calls) {
    lua_gc(L(), LUA_GCSTOP, 0);
    const int before = lua_gc(L(), LUA_GCCOUNT, 0) * 1024 + lua_gc(L(), LUA_GCCOUNTB, 0);
    lua.CallByName("loop", {calls});
    const int after = lua_gc(L(), LUA_GCCOUNT, 0) * 1024 + lua_gc(L(), LUA_GCCOUNTB, 0);
    lua_gc(L(), LUA_GCRESTART, 0);
    return after - before;
  };
  allocated_by(100);  // warm up: interned names, compiled traces
  const int few = allocated_by(100);
  const int many = allocated_by(100000);
  // 100 + 100 + 100000 calls, each adding 1, so the loops really ran in full.
  EXPECT_EQ(Eval<int>("c.value"), 100200);
  // Taking the difference removes the fixed cost of calling loop from outside. A single byte for
  // each of the 99900 extra calls would already be far beyond 256.
  EXPECT_LT(many - few, 256) << "a hundred thousand more calls allocate nothing more";
}

TEST_F(BindTest, DeepRecursionFailsWithAnErrorInsteadOfACrash) {
  // The 1 + matters: a bare return f() would be a tail call, which reuses its stack frame and
  // would run forever instead of overflowing.
  EXPECT_THAT(ErrorOf("local function f() return 1 + f() end f()"), HasSubstr("stack overflow"));
}

}  // namespace
