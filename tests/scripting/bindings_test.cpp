// Every bound class is reachable under its name with its members, and the script-visible classes
// of the core and this area behave as scripts rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app_const.h"
#include "core/game_manager.h"
#include "core/loom.h"
#include "engine/device.h"
#include "scripting/bind/registry.h"
#include "scripting/timer_manager.h"
#include "tests/scripting/host_fixture.h"
#include "tests/support/binding_surface.h"

namespace {

using scripting::bind::ClassInfo;
using scripting::bind::FunctionKind;
using scripting::bind::PropertyKind;
using testing::HasSubstr;

using BindingsTest = scripting_test::HostFixture;

TEST_F(BindingsTest, EveryRegisteredClassIsReachableWithItsClassWideMembers) {
  CreateHost();
  for (const auto& cls : scripting::bind::Registry::Global().classes()) {
    const std::string name = cls->lua_name();
    EXPECT_EQ(Eval<std::string>("tostring(" + name + ")"), name);
    for (const auto& f : cls->functions) {
      // rfind with a start of 0 can match only at the front, so this is a "starts with" test.
      // Names with two leading underscores are metamethod names in Lua, and they are not looked up
      // as ordinary members here.
      if (f.name.rfind("__", 0) == 0) continue;
      EXPECT_EQ(Eval<std::string>("type(" + name + "." + f.name + ")"), "function")
          << name << "." << f.name;
    }
    for (const auto& p : cls->properties) {
      // An instance property needs an object to read from, and this loop has nothing but the class
      // table.
      if (p.kind == PropertyKind::Instance) continue;
      // The value is thrown away, so a property that reads as nil passes. What fails the test is a
      // read that raises.
      EXPECT_NO_THROW(Run("local _ = " + name + "." + p.name)) << name << "." << p.name;
    }
  }
}

// The names scripts use, letter for letter.
using Surface = testing_support::BindingSurface;

// Complements the registry walk above: that one checks whatever happens to be registered, while
// this fixed list notices a binding that was dropped or renamed. Each entry holds the class name
// followed by three lists, functions first. Case matters, as in MD5 beside md5file, so a name
// changed here has to change in the scripts as well.
TEST(BindingSurfaceTest, TheScriptVisibleNamesAreBound) {
  const std::vector<Surface> surfaces = {
      {"Util",
       {"Int",
        "Float",
        "Long",
        "RandomInt",
        "RandomFloat",
        "Uid",
        "GetTime",
        "Child",
        "Peer",
        "MD5",
        "md5file",
        "GetFiles",
        "md5Directory",
        "ClearChild",
        "ClearMemory",
        "GetRelativePath",
        "GetFileText",
        "AppContentPath",
        "Log",
        "LogWarning",
        "LogError",
        "CheckRuntimeFile",
        "CallMethod",
        "CheckEnvironment",
        "GetUnix",
        "DirectorySize",
        "FileSize",
        "LocalGameList",
        "PushLuaFunctionCallRunInDelay",
        "ResourcesLoadSprite",
        "Kill",
        "Multiplatform",
        "SetPos",
        "SetLocalPos",
        "SetRotation",
        "SetScale",
        "SetLocalRotation",
        "Rotate",
        "SetLocalEulerAngles",
        "New"},
       {"DataPath", "NetAvailable", "IsWifi"},
       {}},
      {"AppConst",
       {"New"},
       {"AppName",       "LuaTempDir",    "AppPrefix",     "ExtName",   "AssetDir",
        "KINDID",        "FKINDID",       "ChannelId",     "Version",   "buildVersion",
        "MobileMachine", "MobileSysType", "Loader",        "DebugMode", "UpdateMode",
        "LuaByteMode",   "LuaBundleMode", "FrameworkRoot", "WebUrl",    "InitUrl"},
       {"TimerInterval", "GameFrameRate"}},
      {"GameManager",
       {"Initialize", "CheckExtractResource", "OnResourceInited", "OnInitialize", "Update"},
       {"flag", "isNetwork"},
       {}},
      {"LuaManager", {"InitStart", "DoFile", "CallFunction", "LuaGC", "Close"}, {}, {}},
      {"TimerManager",
       {"StartTimer", "StopTimer", "AddTimerEvent", "RemoveTimerEvent", "StopTimerEvent",
        "ResumeTimerEvent"},
       {"IsRun", "Length", "Interval"},
       {}},
      {"TimerInfo", {"New"}, {"tick", "stop", "delete", "target", "className"}, {}},
      {"LuaHelper",
       {"GetType", "GetGameManager", "GetLuaManager", "GetNetManager", "GetMultiNetManager",
        "GetObjectPoolManager", "GetPanelManager", "GetResManager", "GetSoundManager",
        "GetTimerManager", "GetLuaGameManager", "GetThreadManager", "GetHTTPSManager",
        "OnCallLuaFunc", "OnJsonCallFunc"},
       {},
       {}},
      {"Quorlin.ByteBuffer",
       {"Close",       "WriteByte",   "WriteInt",   "WriteShort",  "WriteLong",  "WriteFloat",
        "WriteDouble", "WriteString", "WriteBytes", "WriteBuffer", "ReadByte",   "ReadInt",
        "ReadShort",   "ReadLong",    "ReadFloat",  "ReadDouble",  "ReadString", "ReadBytes",
        "ReadBuffer",  "ToBytes",     "Flush",      "New"},
       {},
       {}},
      {"View", {"OnMessage"}, {}, {}},
      {"Base", {}, {"GameMgr"}, {}},
      {"Manager", {}, {}, {}},
  };
  testing_support::ExpectBound(surfaces);
}

// Covers both directions: names that must refuse a write, and names whose writes must arrive in
// the C++ statics.
TEST_F(BindingsTest, AppConstReadOnlyAndWritableNamesBehaveAsScriptsExpect) {
  CreateHost();
  // Each name is assigned its own current value, so a write that did get through would leave the
  // setting as it was for the checks further down.
  for (const char* readonly : {"DebugMode", "LuaByteMode", "LuaBundleMode", "FrameworkRoot",
                               "AppName", "ExtName", "TimerInterval", "GameFrameRate"}) {
    // The exception is caught by hand because its text matters: some other script error, such as a
    // misspelt name, must not pass as a refusal. ADD_FAILURE lets the loop go on to the remaining
    // names, where FAIL would leave the test.
    try {
      Run(std::string("AppConst.") + readonly + " = AppConst." + readonly);
      ADD_FAILURE() << readonly << " was writable";
    } catch (const scripting::bind::ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr("read-only")) << readonly;
    }
  }
  // Written by the script and read back through the C++ statics, which shows that both sides share
  // one variable and the script does not hold a copy.
  Run("AppConst.MobileSysType = 2 AppConst.WebUrl = 'http://x' AppConst.UpdateMode = false");
  EXPECT_EQ(core::AppConst::MobileSysType, 2u);
  EXPECT_EQ(core::AppConst::WebUrl, "http://x");
  EXPECT_FALSE(core::AppConst::UpdateMode);
  // Version can be empty: nil from a script clears it, and a number fills it again. The
  // dereference two lines down relies on the assignment of 2.5 having worked.
  Run("AppConst.Version = nil");
  EXPECT_FALSE(core::AppConst::Version);
  Run("AppConst.Version = 2.5");
  EXPECT_FLOAT_EQ(*core::AppConst::Version, 2.5f);
  // The root follows the data folder that the fixture's constructor set, so it lies inside this
  // test's temporary folder.
  EXPECT_EQ(Eval<std::string>("AppConst.FrameworkRoot"), dir.str() + "/LuaScripts");
  EXPECT_EQ(Eval<std::string>("AppConst.ExtName"), core::AppConst::ExtName);
}

TEST_F(BindingsTest, UtilCallsIntoTheShellWithEveryAcceptedForm) {
  CreateHost();
  // go and child are globals on purpose. A local would end with this chunk, and the Eval calls
  // below run as separate chunks. The calls also mix the accepted forms: an object or its
  // transform as the target, and three numbers or one vector as the value.
  Run(R"(
    go = Engine.SceneObject.New('root')
    child = Engine.SceneObject.New('child')
    child.transform:SetParent(go.transform)
    Util.SetPos(go, 1, 2, 3)
    Util.SetLocalPos(child.transform, Engine.Vector3.New(0, 1, 0))
    Util.SetScale(go, Engine.Vector3.one * 2)
    Util.SetPos(nil, 1, 2, 3)            -- a missing object does nothing
  )");
  EXPECT_EQ(Eval<glm::vec3>("go.transform.position"), glm::vec3(1, 2, 3));
  // The parent stands at (1, 2, 3) with scale 2 and the child at local (0, 1, 0). The local offset
  // is scaled to (0, 2, 0) and then added, which gives (1, 4, 3). The scale was set after the
  // child's local position and still counts.
  EXPECT_EQ(Eval<glm::vec3>("child.transform.position"), glm::vec3(1, 4, 3));
  // rawequal bypasses any __eq metamethod, so this demands the very same Lua value for the same
  // object. Scripts can then use objects as table keys.
  EXPECT_TRUE(Eval<bool>("rawequal(Util.Child(go, 'child'), child)"));
  EXPECT_TRUE(Eval<bool>("rawequal(Util.Child(go.transform, 'child'), child)"));
  EXPECT_TRUE(Eval<bool>("Util.Child(go, 'nothing') == nil"));
  // The part after the last underscore is returned, not the part after the first, which would be
  // 'b_c'.
  EXPECT_EQ(Eval<std::string>("Util.Uid('a_b_c')"), "c");
  // Rounded to two decimals: 1.256 becomes 1.26, where cutting off would give 1.25.
  EXPECT_FLOAT_EQ(Eval<float>("Util.Float(1.256)"), 1.26f);
  EXPECT_EQ(Eval<int>("Util.Int('42')"), 42);
  EXPECT_EQ(Eval<std::string>("Util.MD5('')"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_TRUE(Eval<bool>("Util.CallMethod('Nobody', 'here') == nil"));
  Run("Shell = { Echo = function(a, b) return a + b, 'z' end }");
  // CallMethod packs all results into one table. Here that is {5, 'z'}, unpack spreads it, and
  // select(2, ...) drops the 5 and leaves 'z'.
  EXPECT_EQ(Eval<std::string>("select(2, unpack(Util.CallMethod('Shell', 'Echo', {2, 3})))"), "z");
  Run("Util.Multiplatform({ android = function(v) got = v end }, 'value')");
  EXPECT_EQ(Eval<std::string>("got"), "value");
  // A table without an entry for the running platform is passed over without an error, so got
  // still holds the value from the android call above.
  Run("Util.Multiplatform({ ios = function() got = 'wrong' end }, 'other')");
  EXPECT_EQ(Eval<std::string>("got"), "value");
}

// A delay of 0 still means a later frame. The Loom component is placed in the scene before the
// script pushes its calls.
TEST_F(BindingsTest, DelayedCallsRunOnALaterFrameWithTheirParameter) {
  engine::SceneObject::Create("loom")->AddComponent<core::Loom>();
  CreateHost();
  // select('#', ...) counts the arguments, including nils. That tells a call without any argument
  // from one that was handed an explicit nil.
  Run(R"(
    Util.PushLuaFunctionCallRunInDelay(0, function(...) now_args = select('#', ...) end)
    Util.PushLuaFunctionCallRunInDelay(0, function(p) param = p end, 'given'))");
  EXPECT_TRUE(Eval<bool>("now_args == nil")) << "never synchronously";
  Frame();
  EXPECT_EQ(Eval<int>("now_args"), 0);
  EXPECT_EQ(Eval<std::string>("param"), "given");
}

TEST_F(BindingsTest, LuaHelperFindsManagersTypesAndHandsDataToFunctions) {
  CreateHost();
  engine::ScopedLogCapture log;
  EXPECT_TRUE(Eval<bool>("rawequal(LuaHelper.GetLuaManager(), LuaHelper.GetLuaManager())"));
  // The fixture registers just the LuaManager, so asking for a manager nobody added yields nil and
  // not an error.
  EXPECT_TRUE(Eval<bool>("LuaHelper.GetNetManager() == nil"));
  EXPECT_TRUE(Eval<bool>("rawequal(LuaHelper.GetType('Engine.Vector3'), Engine.Vector3)"));
  EXPECT_TRUE(Eval<bool>("LuaHelper.GetType('NoSuchClass') == nil"));
  Run("LuaHelper.OnCallLuaFunc('abc', function(bytes) got = bytes end)");
  EXPECT_EQ(Eval<std::string>("got"), "abc");
  // A nil function is accepted. The text has four letters, unlike 'abc' above, so the logged
  // length can come only from this call.
  Run("LuaHelper.OnCallLuaFunc('abcd', nil)");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "OnCallLuaFunc length:>>4"));
  Run("LuaHelper.OnJsonCallFunc('{}', function(text) json = text end)");
  EXPECT_EQ(Eval<std::string>("json"), "{}");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "OnJsonCallback data:>>{} lenght:>>2"));
}

TEST_F(BindingsTest, TheByteBufferRoundTripsEveryValueLittleEndian) {
  CreateHost();
  // Values are read in the order they were written. 255 and 65535 would come back as -1 if read as
  // signed, and -2 shows that the int is signed. 1234567890123 needs more than 32 bits but stays
  // below 2^53, so a Lua number holds it exactly. 1.5 and -0.25 are exact in binary, so their
  // printed form can be compared.
  Run(R"(
    local w = Quorlin.ByteBuffer.New()
    w:WriteByte(255) w:WriteShort(65535) w:WriteInt(-2) w:WriteLong(1234567890123)
    w:WriteFloat(1.5) w:WriteDouble(-0.25) w:WriteString('中文') w:WriteBytes('xyz')
    w:WriteBuffer('raw')
    bytes = w:ToBytes()
    local r = Quorlin.ByteBuffer.New(bytes)
    values = { r:ReadByte(), r:ReadShort(), r:ReadInt(), r:ReadLong(), r:ReadFloat(),
               r:ReadDouble(), r:ReadString(), r:ReadBytes():ToString(), r:ReadBuffer() }
    reader = r)");
  EXPECT_EQ(Eval<std::string>("table.concat(values, ' ')"),
            "255 65535 -2 1234567890123 1.5 -0.25 中文 xyz raw");
  EXPECT_EQ(Eval<int>("bytes[1] + bytes[2] * 256"), 65535) << "little-endian";
  try {
    // Every written value has been consumed by now, so there are no four bytes left for an int.
    // The failure has to reach the script as an error, not as a made-up value.
    Run("reader:ReadInt()");
    FAIL();
  } catch (const scripting::bind::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("past the end"));
  }
  Run("reader:Close()");
  EXPECT_THROW(Run("reader:ReadByte()"), scripting::bind::ScriptError);
}

// The network is overridden as unreachable before the GameManager is added, so the manager meets
// that state from the start. The manager is then registered by name, because the lookups below go
// through the facade.
TEST_F(BindingsTest, GameManagerVariablesAreClassWideAndItsMethodsReachTheInstance) {
  engine::Device::Get().set_reachability_override(engine::Reachability::NotReachable);
  CreateHost();
  auto* game = host->AddComponent<core::GameManager>();
  core::AppFacade::Instance().AddManager("GameManager", game);
  Run("GameManager.flag = true");
  EXPECT_TRUE(core::GameManager::flag);
  // Two routes, the helper function and the GameMgr property read on the Lua manager, must lead to
  // one and the same Lua value.
  EXPECT_TRUE(
      Eval<bool>("rawequal(LuaHelper.GetGameManager(), LuaHelper.GetLuaManager().GameMgr)"));
  EXPECT_TRUE(Eval<bool>("LuaHelper.GetGameManager() == LuaHelper.GetGameManager()"));
}

}  // namespace
