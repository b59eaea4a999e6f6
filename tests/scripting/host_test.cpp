// The Lua host: libraries, the loader in both modes, the lobby start, by-name calls, the frame
// pump, the scene-loaded call, and scripts as outside input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "assets/resource_manager.h"
#include "core/loom.h"
#include "engine/bundle/bundle.h"
#include "scripting/lua_loader.h"
#include "tests/scripting/host_fixture.h"

namespace {

using scripting_test::HostFixture;
using testing::ElementsAre;
using testing::HasSubstr;

using HostTest = HostFixture;

// lpeg.match returns the position after the match, so 'ab' in 'abc' gives 3. bit.band(12, 10) is
// 1100 and 1010 in binary, which leaves 1000, or 8.
TEST_F(HostTest, TheLibrariesAreOpenAndCjsonIsRequiredByItsNames) {
  CreateHost();
  EXPECT_EQ(Eval<int>("lpeg.match(lpeg.P('ab'), 'abc')"), 3);
  EXPECT_EQ(Eval<int>("bit.band(12, 10)"), 8);
  EXPECT_TRUE(Eval<bool>("type(require('socket.core').gettime()) == 'number'"));
  EXPECT_EQ(Eval<std::string>("require('cjson').encode({1, 2})"), "[1,2]");
  // cjson.safe reports bad input by returning nil, where plain cjson would raise an error.
  EXPECT_TRUE(Eval<bool>("require('cjson.safe').decode('{bad') == nil"));
  EXPECT_TRUE(Eval<bool>("rawequal(package.loaded.cjson, require 'cjson')"));
}

// The empty files are there to make the folders exist before the start. A folder follows its own
// descendants, so the more specific place is searched first. The second InitStart must not add the
// same paths again; ElementsAre would notice a repeat as well as a wrong order.
TEST_F(HostTest, LooseSearchPathsPutDescendantsFirstAndNeverRepeat) {
  dir.Write("LuaScripts/Lua/Base/common/deep/x.lua", "");
  dir.Write("LuaScripts/Lua/Lobby/ui/y.lua", "");
  CreateHost()->InitStart("Lobby", nullptr);
  lua->InitStart("Lobby", nullptr);
  const std::string root = dir.str() + "/LuaScripts";
  EXPECT_THAT(
      lua->script_loader()->search_paths(),
      ElementsAre(root + "/Runtime", root + "/Lua/Base/common/deep", root + "/Lua/Base/common",
                  root + "/Lua/Base", root + "/Lua/Lobby/ui", root + "/Lua/Lobby"));
}

// Shows the effect of that order on require, which takes the first path that has the file.
TEST_F(HostTest, AScriptInAFolderAndItsSubfolderIsTakenFromTheSubfolder) {
  Script("Lobby/shared.lua", "return 'folder'");
  Script("Lobby/inner/shared.lua", "return 'subfolder'");
  CreateHost()->InitStart("Lobby", nullptr);
  EXPECT_EQ(Eval<std::string>("require 'shared'"), "subfolder");
}

// The file body runs first, then the global function Main it defined, then the callback. In this
// mode it all happens inside InitStart, as no frame is stepped before the checks. The later starts
// call their own callbacks, for a total of 3, but leave the order list as it was.
TEST_F(HostTest, TheLobbyStartRunsMainOnceThenTheCallback) {
  Script("Base/Main.lua", "order = { 'Main.lua' } function Main() order[#order + 1] = 'Main' end");
  CreateHost();
  int callbacks = 0;
  lua->InitStart("Lobby", [&] {
    ++callbacks;
    Run("order[#order + 1] = 'callback'");
  });
  EXPECT_EQ(Eval<std::string>("table.concat(order, ',')"), "Main.lua,Main,callback");
  EXPECT_TRUE(lua->lobby_started());
  lua->InitStart("Game", [&] { ++callbacks; });
  lua->InitStart("Lobby", [&] { ++callbacks; });
  EXPECT_EQ(callbacks, 3);
  EXPECT_EQ(Eval<std::string>("table.concat(order, ',')"), "Main.lua,Main,callback")
      << "other starts never run Main again";
}

TEST_F(HostTest, ASpaceOtherThanTheLobbyOnlyAddsItsScripts) {
  // The space's own folder Lua/Game is a search path, so the name Game/Game leads to
  // Lua/Game/Game/Game.lua.
  Script("Game/Game/Game.lua", "loaded_game = true");
  CreateHost();
  bool called = false;
  lua->InitStart("Game", [&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_FALSE(lua->lobby_started());
  lua->DoFile("Game/Game");
  EXPECT_TRUE(Eval<bool>("loaded_game"));
}

// The outcome is an optional list: empty when nothing callable has that name, otherwise one entry
// for each returned value, with numbers held as double.
TEST_F(HostTest, CallFunctionFindsGlobalAndDottedNamesAndSkipsMissingOnes) {
  CreateHost();
  Run("function Twice(n) return n * 2, 'x' end T = { Add = function(a, b) return a + b end }");
  Run("N = 5");
  const auto twice = lua->CallFunction("Twice", {21.0});
  // ASSERT, since the next lines dereference the result.
  ASSERT_TRUE(twice);
  EXPECT_EQ(std::get<double>((*twice)[0]), 42);
  EXPECT_EQ(std::get<std::string>((*twice)[1]), "x");
  EXPECT_EQ(std::get<double>(lua->CallFunction("T.Add", {1.0, 2.0})->front()), 3);
  // The five names miss in different ways: an unknown global, an unknown field, a field of an
  // unknown table, a field of a number, and a value that is not a function. All of them must come
  // back empty and none may raise.
  for (const char* missing : {"Nope", "T.Nope", "Nope.Add", "N.Add", "N"})
    EXPECT_FALSE(lua->CallFunction(missing, {})) << missing;
  EXPECT_FALSE(core::Util::CallMethod("T", "Nope", {}));
  EXPECT_EQ(std::get<double>(core::Util::CallMethod("T", "Add", {2.0, 2.0})->front()), 4);
}

// A missing function yields an empty result, but a function that is found and then fails must
// throw. Callers have to be ready for both.
TEST_F(HostTest, CallsRaisingErrorsThrowWithMessageAndTraceback) {
  CreateHost();
  Run("function Broken() local x = nil; return x.field end");
  try {
    lua->CallFunction("Broken", {});
    FAIL() << "no error";
  } catch (const scripting::bind::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("attempt to index"));
    EXPECT_THAT(e.what(), HasSubstr("stack traceback"));
    // Lua describes an unnamed function by its chunk and the line where it was defined, so this
    // shows the traceback reaching down to Broken itself.
    EXPECT_THAT(e.what(), HasSubstr("in function <test:1>"));
  }
  // A strict global table (raising on unknown names) makes a missing function an error, not a
  // crash.
  Run("setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end })");
  EXPECT_THROW(lua->CallFunction("Undefined", {}), scripting::bind::ScriptError);
}

// The planted file lies one level above Lua/, and both "../secret.lua" from Runtime and
// "../../secret" from Lua/Lobby would lead to it. The other names are an absolute path, a
// backslash and an empty path segment. The message has to say "is refused": a plain "not found"
// would mean that the name was tried against the disk.
TEST_F(HostTest, ScriptNamesThatLeaveTheirFolderAreRefused) {
  dir.Write("LuaScripts/secret.lua", "leaked = true");
  CreateHost()->InitStart("Lobby", nullptr);
  for (const char* name : {"../../secret", "../secret.lua", "/etc/passwd", "a\\b", "a//b"}) {
    try {
      lua->DoFile(name);
      ADD_FAILURE() << name << " was not refused";
    } catch (const scripting::bind::ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr("is refused")) << name;
    }
  }
  try {
    // require takes another way into the loader than DoFile, so the same rule is checked there
    // too.
    Run("require '../../secret'");
    ADD_FAILURE() << "require was not refused";
  } catch (const scripting::bind::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("is refused"));
  }
  // The planted script sets this global, so nil shows that it did not run by either way.
  EXPECT_TRUE(Eval<bool>("leaked == nil"));
}

TEST_F(HostTest, DoFileReportsMissingScriptsAndSyntaxErrors) {
  Script("Lobby/bad.lua", "local x = = 1");
  CreateHost()->InitStart("Lobby", nullptr);
  EXPECT_THROW(lua->DoFile("nothing/here"), scripting::bind::ScriptError);
  try {
    lua->DoFile("bad");
    FAIL();
  } catch (const scripting::bind::ScriptError& e) {
    // The error carries the file name and line, so a script writer can find the mistake.
    EXPECT_THAT(e.what(), HasSubstr("bad.lua:1:"));
  }
}

// Main runs during InitStart, so the listeners are in place before the first frame. The failing
// listener sits between two good ones. The last is added with a table, which arrives as self, so
// after grows by n = 1 in each frame.
TEST_F(HostTest, TheFramePumpRaisesTheBeatsAndAFailingListenerEndsOnlyItsCall) {
  Script("Base/Main.lua", R"(
    frames, late, fixed, after = 0, 0, 0, 0
    function Main()
      UpdateBeat:Add(function(dt, unscaled) frames = frames + 1; step = dt end)
      UpdateBeat:Add(function() error('listener broke') end)
      UpdateBeat:Add(function(self) after = after + self.n end, { n = 1 })
      LateUpdateBeat:Add(function() late = late + 1 end)
      FixedUpdateBeat:Add(function() fixed = fixed + 1 end)
    end)");
  engine::ScopedLogCapture log;
  CreateHost()->InitStart("Lobby", nullptr);
  Frames(3);
  EXPECT_EQ(Eval<int>("frames"), 3);
  EXPECT_EQ(Eval<int>("after"), 3) << "listeners after the failing one still run";
  EXPECT_EQ(Eval<int>("late"), 3);
  // A lower bound, as one frame may hold more than one fixed step.
  EXPECT_GE(Eval<int>("fixed"), 3);
  EXPECT_NEAR(Eval<double>("step"), 1.0 / 30, 1e-9);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "listener broke"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "stack traceback"));
}

// The script is called within LoadScene, which is why the first check needs no frame in between.
// The host outlives the load because CreateHost keeps it alive.
TEST_F(HostTest, SceneLoadsReachOnLevelWasLoadedWithTheBuildIndex) {
  Script("Base/Main.lua", R"(
    function Main() end
    function OnLevelWasLoaded(index) loaded = index; if index == 9 then error('level broke') end end
  )");
  engine::ScopedLogCapture log;
  CreateHost()->InitStart("Lobby", nullptr);
  engine::World::Get().LoadScene(3, [] {});
  EXPECT_EQ(Eval<int>("loaded"), 3);
  // For index 9 the script stores the value first and then fails. The error ends up in the log and
  // does not come out of LoadScene, and the stored 9 is still there a frame later.
  engine::World::Get().LoadScene(9, [] {});
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "level broke"));
  Frame();
  EXPECT_EQ(Eval<int>("loaded"), 9);
}

TEST_F(HostTest, BadScriptsAreLoggedAndTheShellKeepsRunning) {
  Script("Base/Main.lua", "this is not lua");
  engine::ScopedLogCapture log;
  CreateHost()->InitStart("Lobby", nullptr);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Main.lua failed"));
  // The broken file never defined Main, so a second, separate error is logged when the start looks
  // for it.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "no global function Main"));

  // Each tick counts before it does anything risky. Tick 1 destroys the object, tick 3 reads the
  // name of the dead object, and tick 4 passes a number where Util.Log does not take one.
  Run(R"(
    victim = Engine.SceneObject.New('victim')
    UpdateBeat:Add(function()
      ticks = (ticks or 0) + 1
      if ticks == 1 then Engine.Object.Destroy(victim) end
      if ticks == 3 then return victim.name end
      if ticks == 4 then Util.Log(42) end
    end))");
  Frames(6);
  // Two of the six calls failed, yet the count reaches 6: a listener that raises stays subscribed
  // and is called again in the next frame.
  EXPECT_EQ(Eval<int>("ticks"), 6);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "attempt to index name on a nil value"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "invalid arguments to method: Util.Log"));
}

// Each round adds a native call and a Lua call to the stack. A limit on the nesting turns endless
// recursion into a script error before the native stack runs out, which could not be caught.
TEST_F(HostTest, RecursionThroughTheShellEndsInAnErrorNotACrash) {
  CreateHost();
  Run("function Again() return Util.CallMethod('', 'Again', {}) end");
  try {
    lua->CallFunction("Again", {});
    FAIL();
  } catch (const scripting::bind::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("nest deeper"));
  }
  // The error has to unwind all the nested calls, so a small calculation shows that the state
  // still works.
  EXPECT_EQ(Eval<int>("1 + 1"), 2) << "the state is still usable";
}

// After Close, the calls differ in how they report the missing state: CallFunction returns empty,
// DoFile throws, and LuaGC and the frame pump do nothing harmful. Called from C++ like this, Close
// takes effect at once.
TEST_F(HostTest, CloseReleasesTheStateAndLaterCallsFindNothing) {
  CreateHost();
  Run("function F() return 1 end");
  lua->Close();
  EXPECT_EQ(lua->state(), nullptr);
  EXPECT_FALSE(lua->CallFunction("F", {}));
  EXPECT_THROW(lua->DoFile("Main"), scripting::bind::ScriptError);
  lua->LuaGC();
  Frame();
}

// Here the request comes from a script that is itself running on the state. Freeing the state
// right away would pull the stack from under that script, so the close waits for the next frame.
TEST_F(HostTest, AScriptAskingToCloseTheHostClosesItOnTheNextFrame) {
  engine::SceneObject::Create("loom")->AddComponent<core::Loom>();
  CreateHost();
  Run("LuaHelper.GetLuaManager():Close()");
  EXPECT_NE(lua->state(), nullptr) << "not under the running script";
  Frame();
  EXPECT_EQ(lua->state(), nullptr);
}

// Adds what bundle mode needs on top of the host: a ResourceManager registered before any test
// calls CreateHost. It lives on an object of its own, kept alive like the host.
class BundleModeTest : public HostFixture {
 protected:
  void SetUp() override {
    resources = host_resources()->AddComponent<assets::ResourceManager>();
    core::AppFacade::Instance().AddManager("ResourceManager", resources);
  }
  engine::SceneObject* host_resources() {
    auto* object = engine::SceneObject::Create("resources");
    engine::World::Get().KeepAlive(object);
    return object;
  }
  // The list is itself a text entry in a bundle and names one script bundle per line, relative to
  // the data path.
  void Config(const std::string& text) {
    Bundle("Lobby/lobby_config.bundle", {{"LobbyLuaBundleConfig", text}});
  }
  assets::ResourceManager* resources = nullptr;
};

// Bundle mode spreads the work over frames, so a callback that has run is the sign that the listed
// bundles are registered. That is why the callback may already load a script from the second
// bundle.
TEST_F(BundleModeTest, TheListedBundlesRegisterOnePerFrameAndServeTheScripts) {
  Bundle(
      "Lobby/lua/lua.bundle",
      {{"Main.lua.bytes", "order = { 'Main.lua' } function Main() order[#order+1] = 'Main' end"}});
  Bundle("Lobby/lua/lua_lobby.bundle", {{"Lobby.lua.bytes", "order[#order+1] = 'Lobby/Lobby'"}});
  // Windows line ends and blank lines at the end are put in on purpose. They must neither become
  // part of a name nor count as further entries.
  Config("Lobby/lua/lua.bundle\r\nLobby/lua/lua_lobby.bundle\r\n\r\n");
  CreateHost(/*bundle_mode=*/true);
  ASSERT_TRUE(lua->script_loader()->bundle_mode());
  bool done = false;
  lua->InitStart("Lobby", [&] {
    done = true;
    lua->DoFile("Lobby/Lobby");
  });
  EXPECT_FALSE(done) << "bundle mode completes in a later frame";
  EXPECT_THAT(lua->script_loader()->search_paths(),
              ElementsAre(core::Util::DataPath() + "Lobby/lua"));
  Frame();  // the list loads; the first entry registers at the end of the frame
  EXPECT_EQ(lua->script_loader()->bundles().size(), 1u);
  Frames(5);
  ASSERT_TRUE(done);
  std::vector<std::string> keys;
  for (const auto& [key, bundle] : lua->script_loader()->bundles()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("lua", "lua_lobby"));
  EXPECT_EQ(Eval<std::string>("table.concat(order, ',')"), "Main.lua,Main,Lobby/Lobby");
}

// Without the list there is nothing to load from, so the callback is held back for good. A caller
// that waits for it has to look at the log.
TEST_F(BundleModeTest, AMissingListIsReportedAndTheStartGoesNoFurther) {
  engine::ScopedLogCapture log;
  CreateHost(true);
  bool done = false;
  lua->InitStart("Lobby", [&] { done = true; });
  Frames(4);
  EXPECT_FALSE(done);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "LobbyLuaBundleConfig not found"));
}

TEST_F(BundleModeTest, BundleNamesLeavingTheDataPathAreRefusedAndMissingFilesSkipped) {
  Bundle("Lobby/lua/lua.bundle", {{"Main.lua.bytes", "function Main() end"}});
  // Written one level above the data path, so '../outside.bundle' names a file that exists. Its
  // refusal therefore rests on the name and not on a missing file.
  dir.Write("outside.bundle", "not reached");
  Config("../outside.bundle\n/etc/passwd\nLobby/lua/absent.bundle\nLobby/lua/lua.bundle");
  engine::ScopedLogCapture log;
  CreateHost(true);
  bool done = false;
  lua->InitStart("Lobby", [&] { done = true; });
  Frames(8);
  EXPECT_TRUE(done);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "'../outside.bundle' of Lobby is refused"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "'/etc/passwd' of Lobby is refused"));
  // Of four lines, two are refused and one names a file that is not there, which leaves
  // lua.bundle. A bad line costs just itself: the start still finishes and calls back.
  EXPECT_EQ(lua->script_loader()->bundles().size(), 1u);
}

// Replaces the stored bytes of a bundle's entry with their complement, as a flipped stretch of
// a downloaded file would leave them; the archive's index stays intact.
void DamageEntry(const std::filesystem::path& file, const std::string& entry) {
  std::string bytes = testing_support::ReadFile(file);
  // Looks for the signature of a local file header in a ZIP archive. The search goes on 4 bytes
  // later, just past the signature already seen.
  for (size_t at = bytes.find("PK\x03\x04"); at != std::string::npos;
       at = bytes.find("PK\x03\x04", at + 4)) {
    const auto u16 = [&](size_t i) {
      // Two bytes, low one first. The cast to an unsigned type matters: a char above 127 could be
      // negative and would fill the upper bits with ones.
      return static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8;
    };
    // In a local header the name length stands at offset 26, the length of the extra field at 28,
    // the stored size in the four bytes from 18, and the name itself starts at 30.
    const size_t name_length = u16(at + 26);
    if (bytes.compare(at + 30, name_length, entry) != 0) continue;
    const size_t size = u16(at + 18) | static_cast<size_t>(u16(at + 20)) << 16;
    // The data follows the header, the name and the extra field. For text/Lobby.lua.bytes, which
    // has 20 letters, and no extra field, it starts 50 bytes after the signature.
    const size_t data = at + 30 + name_length + u16(at + 28);
    // Flipping every bit changes each byte but no length, so all other entries stay where the
    // index says they are.
    for (size_t i = data; i < data + size; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    std::ofstream(file, std::ios::binary) << bytes;
    return;
  }
  // FAIL leaves this helper, not the test that called it; the test is marked as failed but runs
  // on.
  FAIL() << entry << " is not in " << file;
}

// kNone is the control case. The others move the damage step by step inward, from the list to a
// bundle file and then to a single entry within an intact bundle.
enum class ScriptDamage {
  kNone,
  kNoBundleList,
  kListedBundleMissing,
  kListedBundleGarbage,
  kScriptEntryFlipped
};

class DamagedScriptsTest : public BundleModeTest,
                           public testing::WithParamInterface<ScriptDamage> {};

// Scripts that fail to load although the space is current set the space's local file list aside,
// so the next start checks every file by its digest; intact scripts leave it alone.
TEST_P(DamagedScriptsTest, SetTheLocalFileListAsideOnlyWhenDamaged) {
  // The content plays no part beyond being recognisable: the checks compare it letter for letter
  // to see where the list ended up.
  const std::string list = R"({"version":"1.0","files":[]})";
  dir.Write("trq/Lobby/Lobby.txt", list);
  Bundle("Lobby/lua/lua.bundle", {{"Main.lua.bytes", "function Main() end"}});
  Bundle("Lobby/lua/lua_lobby.bundle",
         {{"Lobby.lua.bytes", "Lobby = {}" + std::string(2000, ' ')}});
  Config("Lobby/lua/lua.bundle\nLobby/lua/lua_lobby.bundle\n");
  const std::filesystem::path lobby_bundle = dir.path() / "trq/Lobby/lua/lua_lobby.bundle";
  switch (GetParam()) {
    case ScriptDamage::kNone:
      break;
    case ScriptDamage::kNoBundleList:
      // The file exists but is empty, so this differs from a list that was never there.
      dir.Write("trq/Lobby/lobby_config.bundle", "");
      break;
    case ScriptDamage::kListedBundleMissing:
      std::filesystem::remove(lobby_bundle);
      break;
    case ScriptDamage::kListedBundleGarbage:
      // It starts with the same two letters as a real archive, so a glance at the first bytes is
      // not enough to reject it.
      dir.Write("trq/Lobby/lua/lua_lobby.bundle", "PK but not a bundle");
      break;
    case ScriptDamage::kScriptEntryFlipped:
      // Text entries are stored in the archive under text/, which BundleWriter callers leave out
      // but this direct search needs.
      DamageEntry(lobby_bundle, "text/Lobby.lua.bytes");
      break;
  }
  engine::ScopedLogCapture log;
  CreateHost(true);
  // The callback loads a script from the second bundle, so damage hidden inside an entry is met
  // too and not just damage to the list or the file.
  lua->InitStart("Lobby", [&] { lua->DoFile("Lobby/Lobby"); });
  Frames(8);
  const std::filesystem::path local = dir.path() / "trq/Lobby/Lobby.txt";
  if (GetParam() == ScriptDamage::kNone) {
    EXPECT_EQ(testing_support::ReadFile(local), list);
    EXPECT_FALSE(std::filesystem::exists(local.string() + ".damaged"));
    EXPECT_TRUE(Eval<bool>("Lobby ~= nil"));
  } else {
    // The old list is kept under a new name, and the original path then reads as empty, so the
    // next start finds no list to rely on.
    EXPECT_EQ(testing_support::ReadFile(local.string() + ".damaged"), list);
    EXPECT_EQ(testing_support::ReadFile(local), "");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Lobby.txt is set aside as "));
  }
}

// The values are listed by hand. A new kind of damage has to be added here as well as in the enum
// and the switch, or it will not run.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedScriptsTest,
                         testing::Values(ScriptDamage::kNone, ScriptDamage::kNoBundleList,
                                         ScriptDamage::kListedBundleMissing,
                                         ScriptDamage::kListedBundleGarbage,
                                         ScriptDamage::kScriptEntryFlipped));

// These are static functions of names, so no host is needed. A script's folders become the bundle
// key, in lower case and joined by underscores after "lua", while the last part keeps its case as
// the entry: Game/UI/Panel gives lua_game_ui and Panel.lua.bytes. A script without a folder
// belongs to the key "lua".
TEST(ScriptBundleKeys, KeysAndEntriesFollowTheLayout) {
  EXPECT_EQ(scripting::LuaLoader::BundleKey("Lobby", "Lobby/lua/lua_lobby.bundle"), "lua_lobby");
  EXPECT_EQ(scripting::LuaLoader::BundleKey("Game", "Game/lua/lua_game_ui.bundle"), "lua_game_ui");
  using Entry = std::pair<std::string, std::string>;
  EXPECT_EQ(scripting::LuaLoader::BundleEntry("Lobby/Lobby"),
            Entry("lua_lobby", "Lobby.lua.bytes"));
  EXPECT_EQ(scripting::LuaLoader::BundleEntry("Main"), Entry("lua", "Main.lua.bytes"));
  EXPECT_EQ(scripting::LuaLoader::BundleEntry("Game/UI/Panel"),
            Entry("lua_game_ui", "Panel.lua.bytes"));
  EXPECT_EQ(scripting::LuaLoader::Normalize("Lobby.Lobby"), "Lobby/Lobby");
  // The .lua ending has to go before dots are turned into slashes, or this name would become
  // Main/lua.
  EXPECT_EQ(scripting::LuaLoader::Normalize("Main.lua"), "Main");
}

// Both bundles come from the same path and so share the key "lua". Calling AddBundle directly
// skips the list and the wait for frames.
TEST_F(HostTest, RegisteringUnderATakenKeyUnloadsTheOlderBundle) {
  Bundle("Lobby/lua/lua.bundle", {{"Main.lua.bytes", "return 'old'"}});
  CreateHost(true);
  scripting::LuaLoader& loader = *lua->script_loader();
  loader.AddBundle("Lobby", "Lobby/lua/lua.bundle");
  // Holding a shared pointer keeps the older bundle object alive after the loader lets go of it,
  // so it can still be asked whether it was unloaded.
  std::shared_ptr<engine::Bundle> old = loader.bundles().at("lua");
  Bundle("Lobby/lua/lua.bundle", {{"Main.lua.bytes", "return 'new'"}});
  loader.AddBundle("Lobby", "Lobby/lua/lua.bundle");
  EXPECT_TRUE(old->unloaded());
  EXPECT_EQ(loader.bundles().size(), 1u);
  // This is the first require of Main in this state, so the answer comes from the loader and not
  // from package.loaded.
  EXPECT_EQ(Eval<std::string>("require 'Main'"), "new");
}

}  // namespace
