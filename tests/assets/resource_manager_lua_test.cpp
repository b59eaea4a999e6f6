// Scripts load through ResourceManager and use what they get: real Lua, real bundles packed by
// hallpack from the sample space, stepped frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "assets/resource_manager.h"
#include "core/facade.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/world.h"
#include "scripting/bind/state.h"
#include "tests/assets/content_builder.h"
#include "tests/support/binding_surface.h"
#include "tests/support/lua_eval.h"
#include "tests/support/temp_dir.h"
#include "tools/hallpack/hallpack.h"

namespace {

namespace fs = std::filesystem;
using assets::ResourceManager;
using testing::HasSubstr;

// The sample space "Lobby" packed into the data path of a simulated phone, a ResourceManager
// registered as the scripts find it, and a Lua state with every binding where `res` is that
// manager.
class ScriptedLoadingTest : public testing::Test {
 protected:
  engine::ScopedPaths paths;

  ScriptedLoadingTest() {
    engine::Device::Get().set_platform(engine::Platform::Android);
    engine::Paths::Get().set_persistent_folder(dir.str());
    engine::Paths::Get().set_data_folder(dir.str() + "/app");
    const fs::path source = dir.path() / "src" / "Lobby";
    assets_testing::WriteSampleSpace(source);
    // This folder lies directly below the persistent folder set above, and it is the one place
    // where the bundles exist for the manager to find.
    const std::vector<std::string> args = {
        source.string(), "--version", "1.0", "--shipped", (dir.path() / "trq").string(), "--quiet"};
    std::ostringstream out, err;
    // A fatal ASSERT cannot be used in a constructor, because it returns from the function; a
    // failed pack is reported here and the loads then fail as well.
    EXPECT_EQ(hallpack::Run(args, out, err), 0) << err.str();

    manager = engine::SceneObject::Create("GameManager")->AddComponent<ResourceManager>();
    // The manager has to be registered before the script line below asks for it.
    core::AppFacade::Instance().AddManager("ResourceManager", manager);
    lua.InstallBindings();
    Run("res = LuaHelper.GetResManager()");
  }
  // The facade is shared by the whole process, so the entry has to go before the next test
  // registers a manager of its own.
  ~ScriptedLoadingTest() override { core::AppFacade::Instance().RemoveManager("ResourceManager"); }

  void Run(const std::string& code) { testing_support::RunLua(lua, code); }
  template <class T>
  T Eval(const std::string& expression) {
    return testing_support::EvalLua<T>(lua, expression);
  }
  std::string ErrorOf(const std::string& code) { return testing_support::LuaErrorOf(lua, code); }
  // Advances simulated time by 1/30 second a frame without waiting in real time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.Step(1.0 / 30);
  }
  // Steps frames until the Lua condition holds; bundle opens and asset loads finish on workers.
  bool StepUntil(const std::string& condition) {
    // The condition is tested before each step, so one that already holds costs no frame. The
    // sleep of a millisecond gives the workers real time; the limit is therefore at least two
    // seconds of waiting before a test gives up.
    for (int i = 0; i < 2000; ++i) {
      if (Eval<bool>(condition)) return true;
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Covers the last step of the loop, whose result has not been looked at yet.
    return Eval<bool>(condition);
  }
  void InitLobby() {
    Run("res:Initialize('Lobby', function() ready = true end)");
    // A fatal failure here leaves only this helper, not the test that called it; the test goes on
    // and fails at its own checks.
    ASSERT_TRUE(StepUntil("ready == true"));
  }

  testing_support::TempDir dir;
  engine::Loop loop{engine::World::Get()};
  // Belongs to the GameManager scene object; the fixture only borrows it.
  ResourceManager* manager = nullptr;
  // Declared last and so destroyed first: the script state closes while the loop and the temporary
  // folder still exist.
  scripting::bind::LuaState lua;
};

// One typed loader family with an asset of the sample space, the type name that means the same
// to LoadResource, and a Lua check of the loaded asset `a`.
struct FamilyCase {
  const char* family;
  const char* typeName;
  const char* bundle;
  const char* asset;
  // A Lua expression over a that is true only for the right asset with the right contents.
  const char* check;
  // False for LoadAudio alone, which takes a list of names but no single name.
  bool singleName = true;  // whether the family has the one-name form
};

// gtest prints the parameter of a failing test with this; without it the report would show raw
// bytes.
std::ostream& operator<<(std::ostream& out, const FamilyCase& c) {
  return out << c.family;
}

// Runs the loading test below once for each family, each time with a new Lua state and manager.
class LoaderFamilyTest : public ScriptedLoadingTest,
                         public testing::WithParamInterface<FamilyCase> {};

TEST_P(LoaderFamilyTest, LoadsByOneNameAndByAListWithANilSlotForAMissingName) {
  const FamilyCase& c = GetParam();
  InitLobby();
  // Wraps the row's expression in a global function, so it can be applied to any slot of a result.
  Run(std::string("check = function(a) return ") + c.check + " end");
  // keep returns a callback that files its result under a tag. select('#', ...) also counts nil
  // arguments, while list takes just the first one.
  Run(R"(
    got = {}
    function keep(tag)
      return function(...) got[tag] = {count = select('#', ...), list = ...} end
    end)");
  const std::string where = std::string("'Lobby', '") + c.bundle + "', ";
  const std::string one = "'" + std::string(c.asset) + "'";
  // The missing name stands first on purpose: its slot must stay nil and the asset must keep
  // position 2, so results can be matched to names by index.
  const std::string list = "{'missing', " + one + "}";
  const std::string type = std::string(", '") + c.typeName + "'";
  std::vector<std::string> tags = {"list", "typedList"};
  Run(std::string("res:") + c.family + "(" + where + list + ", keep('list'))");
  // The general loader with a type name must give the same result as the family's own method.
  Run("res:LoadResource(" + where + list + type + ", keep('typedList'))");
  if (c.singleName) {
    Run(std::string("res:") + c.family + "(" + where + one + ", keep('one'))");
    Run("res:LoadResource(" + where + one + type + ", keep('typedOne'))");
    tags.insert(tags.end(), {"one", "typedOne"});
  }
  for (const std::string& tag : tags) {
    ASSERT_TRUE(StepUntil("got." + tag + " ~= nil")) << tag;
    // Even a request for one name hands over an array, not the bare asset.
    EXPECT_EQ(Eval<int>("got." + tag + ".count"), 1) << tag << ": one argument, the array";
  }
  for (const char* tag : {"list", "typedList"}) {
    EXPECT_TRUE(Eval<bool>(std::string("got.") + tag + ".list[1] == nil")) << tag;
    EXPECT_TRUE(Eval<bool>(std::string("check(got.") + tag + ".list[2])")) << tag;
  }
  if (c.singleName) {
    for (const char* tag : {"one", "typedOne"})
      EXPECT_TRUE(Eval<bool>(std::string("check(got.") + tag + ".list[1])")) << tag;
  }
}

// In the text row the escapes are the UTF-8 bytes of the sample's notice: two characters of three
// bytes and a line end, which makes the length 7. In the audio row 2205 samples at 22050 a second
// last 0.1 seconds, compared with a small tolerance because the value is a fraction.
INSTANTIATE_TEST_SUITE_P(
    Families, LoaderFamilyTest,
    testing::Values(
        FamilyCase{"LoadPrefab", "GameObject", "ui", "LoginPanel",
                   "tostring(a) == 'LoginPanel (Engine.Template)'"},
        FamilyCase{"LoadTxt", "TextAsset", "common", "notice",
                   "a.text == '\\230\\172\\162\\232\\191\\142\\n' and a.bytes.Length == 7"},
        FamilyCase{"LoadImage", "Texture2D", "common", "cards", "a.width == 16 and a.height == 8"},
        FamilyCase{"LoadSprite", "Sprite", "common", "ace",
                   "a.rect.x == 4 and a.rect.y == 2 and a.rect.width == 8 and a.rect.height == 4 "
                   "and a.pivot == Engine.Vector2.New(0, 1) and a.pixelsPerUnit == 50 "
                   "and a.texture.width == 16 and tostring(a) == 'ace (Engine.Sprite)'"},
        FamilyCase{"LoadAtlas", "SpriteAtlas", "common", "faces",
                   "a.spriteCount == 2 and #a:GetSprites() == 2 and a:GetSprite('none') == nil "
                   "and a:GetSprite('right').pivot.x == 1 and a:GetSprite('left').rect.width == 8 "
                   "and a.texture.height == 8"},
        FamilyCase{"LoadMaterial", "Material", "common", "face", "a.shaderName == 'Unlit/Texture'"},
        FamilyCase{"LoadAnimatorController", "RuntimeAnimatorController", "common", "turn",
                   "#a.parameterNames == 1 and a.parameterNames[1] == 'open'"},
        FamilyCase{"LoadAudio", "AudioClip", "sound", "click",
                   "a.channels == 2 and a.frequency == 22050 and a.samples == 2205 "
                   "and math.abs(a.length - 0.1) < 1e-9",
                   false}),
    [](const auto& info) { return std::string(info.param.family); });

TEST_F(ScriptedLoadingTest, ALoadedTemplateIsInstantiatedAtTheRootAndUnderAParent) {
  InitLobby();
  Run("res:LoadPrefab('Lobby', 'ui', 'LoginPanel', function(list) panel = list[1] end)");
  ASSERT_TRUE(StepUntil("panel ~= nil"));
  // The same template is used twice, since making a copy does not use it up.
  Run(R"(
    root = Engine.SceneObject.Instantiate(panel)
    parent = Engine.SceneObject.New('Canvas')
    child = Engine.SceneObject.Instantiate(panel, parent.transform))");
  EXPECT_EQ(Eval<std::string>("root.name"), "LoginPanel(Clone)");
  EXPECT_TRUE(Eval<bool>("root.transform.parent == nil"));
  // The child Sure is switched off in the template, and the copy must keep that. Find still
  // reaches it while it is inactive.
  EXPECT_FALSE(Eval<bool>("root.transform:Find('Sure').sceneObject.activeSelf"));
  EXPECT_TRUE(Eval<bool>("child.transform.parent == parent.transform"));
  EXPECT_EQ(Eval<std::string>("child.name"), "LoginPanel(Clone)");
  // Copying nil gives nil and raises no error.
  EXPECT_TRUE(Eval<bool>("Engine.SceneObject.Instantiate(nil) == nil"));
}

TEST_F(ScriptedLoadingTest, ALoadedControllerPlaysTheClipOfItsBundleOnAStateMachine) {
  InitLobby();
  Run("res:LoadAnimatorController('Lobby', 'common', 'turn', function(list) turn = list[1] end)");
  ASSERT_TRUE(StepUntil("turn ~= nil"));
  Run(R"(
    card = Engine.SceneObject.New('Card')
    face = Engine.SceneObject.New('Group001')
    face.transform:SetParent(card.transform)
    m = card:AddComponent(Engine.AnimationStateMachine)
    m.controller = turn
    m:SetTrigger('open'))");
  Frames(1);
  EXPECT_EQ(Eval<std::string>("m:CurrentStateInfo(0).name"), "Turn");
  Frames(8);  // 0.27 s at the state's speed 2: past the clip's half second
  EXPECT_GE(Eval<double>("m:CurrentStateInfo(0).normalizedTime"), 1);
  EXPECT_NEAR(Eval<double>("face.transform.localEulerAngles.y"), 180, 1e-3);
}

TEST_F(ScriptedLoadingTest, AHeldSpriteOutlivesItsRequestAcrossFramesAndCollections) {
  InitLobby();
  Run("res:LoadSprite('Lobby', 'common', 'ace', function(list) kept = list[1] end)");
  ASSERT_TRUE(StepUntil("kept ~= nil"));
  // After the callback only the Lua global refers to the sprite. Fifteen frames with five full
  // collections give the shell ample occasion to let go of it wrongly.
  for (int i = 0; i < 5; ++i) {
    Run("collectgarbage('collect')");
    Frames(3);
  }
  EXPECT_FALSE(Eval<bool>("Engine.Object.IsNull(kept)"));
  EXPECT_EQ(Eval<std::string>("kept.name"), "ace");
  // The texture must stay alive through the sprite, as no script variable holds it.
  EXPECT_EQ(Eval<int>("kept.texture.width"), 16);
}

// Pairs the flag of the unload call with what a script then sees of an asset it still holds.
struct UnloadCase {
  bool isThorough;
  bool destroyed;
};

class ScriptedUnloadTest : public ScriptedLoadingTest,
                           public testing::WithParamInterface<UnloadCase> {};

TEST_P(ScriptedUnloadTest, OnlyAThoroughUnloadMakesAHeldAssetReadAsDestroyed) {
  InitLobby();
  Run("res:LoadTxt('Lobby', 'common', 'notice', function(list) held = list[1] end)");
  ASSERT_TRUE(StepUntil("held ~= nil"));
  Run(std::string("res:UnloadAssetBundle('Lobby', 'common', ") +
      (GetParam().isThorough ? "true" : "false") + ")");
  // The bundle itself is gone in both cases; the flag decides only about the assets already handed
  // out. The manager knows it by its full file name, while scripts pass the short 'common'.
  EXPECT_EQ(manager->GetLoadedAssetBundle("lobby_common.bundle"), nullptr);
  EXPECT_EQ(Eval<bool>("Engine.Object.IsNull(held)"), GetParam().destroyed);
  if (GetParam().destroyed) {
    // Reading a field of a destroyed asset raises an error, so a script does not go on with an
    // empty value.
    EXPECT_THAT(ErrorOf("return held.text"), HasSubstr("attempt to index text on a nil value"));
  } else {
    // Lua counts bytes, not characters, so the two-character notice with its line end has length
    // 7.
    EXPECT_EQ(Eval<int>("#held.text"), 7);
  }
}

INSTANTIATE_TEST_SUITE_P(Unloads, ScriptedUnloadTest,
                         testing::Values(UnloadCase{true, true}, UnloadCase{false, false}));

TEST_F(ScriptedLoadingTest, LoadResourcesWithATypeNameGivesEveryAssetOfThatType) {
  InitLobby();
  // The clips are stored by name, so the test does not depend on the order of the list.
  Run(R"(res:LoadResources('Lobby', 'sound', 'AudioClip', function(list)
           clips = {}
           for i, clip in ipairs(list) do clips[clip.name] = clip.frequency end
         end))");
  ASSERT_TRUE(StepUntil("clips ~= nil"));
  EXPECT_EQ(Eval<int>("clips.click"), 22050);
  EXPECT_EQ(Eval<int>("clips.music"), 8000);
}

TEST_F(ScriptedLoadingTest, AnUnknownTypeNameDoesNothingAndNeverCallsBack) {
  InitLobby();
  // Started after the set-up, so that lines logged while the space was initialized do not count.
  engine::ScopedLogCapture log;
  Run("calls = 0; count = function() calls = calls + 1 end");
  // Names must match exactly, including case, and Manifest is refused although it is a kind of
  // asset the bundles know.
  for (const char* type : {"textasset", "", "Widget", "Manifest"}) {
    const std::string t = std::string("'") + type + "'";
    Run("res:LoadResource('Lobby', 'common', 'notice', " + t + ", count)");
    Run("res:LoadResource('Lobby', 'common', {'notice'}, " + t + ", count)");
    Run("res:LoadResources('Lobby', 'common', " + t + ", count)");
  }
  // A callback that must not come cannot be waited for, so the test lets a second of simulated
  // time pass and then looks.
  Frames(30);
  EXPECT_EQ(Eval<int>("calls"), 0);
  EXPECT_TRUE(log->Lines().empty());
}

TEST_F(ScriptedLoadingTest, ArgumentsFittingNoFormRaiseTheMethodsText) {
  // The rows cover a wrong type in each position, missing arguments, a number inside a name list,
  // and a call with a dot, where 'Lobby' takes the place of the object. LoadAudio stands here with
  // a single name, a form it does not have.
  const std::pair<const char*, const char*> cases[] = {
      {"res:LoadPrefab('Lobby', 'ui', 5, function() end)", "LoadPrefab"},
      {"res:LoadTxt('Lobby', 'common', 'notice')", "LoadTxt"},
      {"res:LoadImage('Lobby', 'common', 'cards', 'not a function')", "LoadImage"},
      {"res:LoadSprite('Lobby', 'common', {'ace', 3}, function() end)", "LoadSprite"},
      {"res:LoadAtlas('Lobby', 'common')", "LoadAtlas"},
      {"res:LoadMaterial(1, 'common', 'face', function() end)", "LoadMaterial"},
      {"res:LoadAnimatorController('Lobby', 'common', true, function() end)",
       "LoadAnimatorController"},
      {"res:LoadAudio('Lobby', 'sound', 'click', function() end)", "LoadAudio"},
      {"res:LoadResource('Lobby', 'common', 'notice', function() end)", "LoadResource"},
      {"res:LoadResources('Lobby', 'common', 1)", "LoadResources"},
      {"res:LoadAssetBundle('Lobby')", "LoadAssetBundle"},
      {"res.LoadTxt('Lobby', 'common', 'notice', function() end)", "LoadTxt"},
  };
  for (const auto& [code, name] : cases)
    EXPECT_THAT(ErrorOf(code),
                HasSubstr(std::string("invalid arguments to method: ResourceManager.") + name))
        << code;
}

TEST_F(ScriptedLoadingTest, ACallbackRunsOnceAndItsReferenceIsReleased) {
  InitLobby();
  // newproxy(true) makes a userdata with its own metatable, so its __gc reports when it is
  // collected. The callback mentions sentinel and thereby keeps it alive, and the do block ends
  // its local scope, so only the callback's holder can keep it.
  Run(R"(
    calls = 0
    collected = false
    do
      local sentinel = newproxy(true)
      getmetatable(sentinel).__gc = function() collected = true end
      res:LoadTxt('Lobby', 'common', 'notice', function() calls = calls + 1; local _ = sentinel end)
    end)");
  ASSERT_TRUE(StepUntil("calls == 1"));
  // Gives the shell some frames to drop its reference after the call before the collector is
  // asked.
  Frames(10);
  Run("collectgarbage('collect'); collectgarbage('collect')");
  EXPECT_TRUE(Eval<bool>("collected")) << "the shell still holds the callback";
  EXPECT_EQ(Eval<int>("calls"), 1);

  // The same function handed to two requests is held by each and called by each.
  Run(R"(
    twice = 0
    local again = function() twice = twice + 1 end
    res:LoadTxt('Lobby', 'common', 'notice', again)
    res:LoadTxt('Lobby', 'common', {'notice'}, again))");
  ASSERT_TRUE(StepUntil("twice == 2"));
  // A further call would still arrive in these frames and push the count above 2.
  Frames(10);
  EXPECT_EQ(Eval<int>("twice"), 2);
}

// Runs without InitLobby and without a frame: this call opens the bundle at once.
TEST_F(ScriptedLoadingTest, ASynchronouslyLoadedBundleServesItsAssetsUntilUnloaded) {
  Run("bundle = res:LoadAssetBundle('Lobby', 'lobby_common')");
  EXPECT_EQ(Eval<std::string>("bundle:LoadAsset('face', 'Material').shaderName"), "Unlit/Texture");
  // An unknown type name and a missing asset both give nil.
  EXPECT_TRUE(Eval<bool>("bundle:LoadAsset('face', 'Materials') == nil"));
  EXPECT_TRUE(Eval<bool>("bundle:LoadAsset('nothing', 'Material') == nil"));
  // The extension is optional, and a second request returns the bundle that is already open.
  EXPECT_TRUE(Eval<bool>("res:LoadAssetBundle('Lobby', 'lobby_common.bundle') == bundle"));
  EXPECT_TRUE(Eval<bool>("res:LoadAssetBundle('Lobby', 'lobby_nothing') == nil"));
  // The asset is taken before the unload, which must destroy it although the script still holds
  // it.
  Run("notice = bundle:LoadAsset('notice', 'TextAsset'); bundle:Unload(true)");
  EXPECT_TRUE(Eval<bool>("Engine.Object.IsNull(notice)"));
}

// Sprites written into the built-in resources beside the test program, in a folder of this
// process alone, removed again at the end.
class BuiltinSpritesTest : public ScriptedLoadingTest {
 protected:
  // The process number in the folder name keeps test programs that run at the same time apart. The
  // Lua state is ready here, as the base constructor has run before.
  BuiltinSpritesTest()
      : folder("lua-test-" + std::to_string(::getpid())),
        root(engine::BuiltinResources::DefaultRoot()) {
    const fs::path cards = root / folder / "Lobby" / "cards";
    assets_testing::WriteFile(cards / "sheet.png", assets_testing::Png(8, 8));
    // king is written before ace, so an answer in the order of creation would differ from the
    // sorted one.
    assets_testing::WriteFile(cards / "king.sprite.json",
                              R"({"texture": "sheet", "rect": [4, 4, 4, 4]})");
    assets_testing::WriteFile(cards / "ace.sprite.json",
                              R"({"texture": "sheet", "rect": [0, 0, 2, 2]})");
    assets_testing::WriteFile(cards / "notes.txt", "not a sprite");
    // Lies one folder deeper and must not appear in the results for cards.
    assets_testing::WriteFile(cards / "deeper" / "queen.sprite.json",
                              R"({"texture": "../sheet", "rect": [0, 0, 1, 1]})");
    Run("folder = '" + folder + "'");
  }
  ~BuiltinSpritesTest() override {
    std::error_code ec;
    // The form with an error code does not throw, which matters because an exception leaving a
    // destructor ends the program.
    fs::remove_all(root / folder, ec);
  }

  const std::string folder;
  const fs::path root;
};

TEST_F(BuiltinSpritesTest, UtilAndTheSynchronousLoaderGiveTheSpritesOfAFolderSortedByPath) {
  Run("byUtil = Util.ResourcesLoadSprite(folder .. '/Lobby/cards')");
  // The three arguments are joined to the same path that the line above spells out.
  Run("byManager = res:LoadResources(folder, 'Lobby', 'cards')");
  for (const char* result : {"byUtil", "byManager"}) {
    const std::string r = result;
    // Two of the five files count: the image, the notes and the sprite in the deeper folder are
    // left out.
    EXPECT_EQ(Eval<int>("#" + r), 2) << r;
    EXPECT_EQ(Eval<std::string>(r + "[1].name"), folder + "/Lobby/cards/ace") << r;
    EXPECT_EQ(Eval<std::string>(r + "[2].name"), folder + "/Lobby/cards/king") << r;
    EXPECT_EQ(Eval<int>(r + "[2].rect.x"), 4) << r;
    // The texture is the whole 8 by 8 sheet, although ace covers just 2 by 2 of it.
    EXPECT_EQ(Eval<int>(r + "[1].texture.width"), 8) << r;
  }
  // This folder holds nothing but a subfolder, so the result is an empty array and not nil.
  EXPECT_TRUE(Eval<bool>("Util.ResourcesLoadSprite(folder)[1] == nil"));
  EXPECT_TRUE(Eval<bool>("#Util.ResourcesLoadSprite(folder .. '/Lobby/none') == 0"));
}

TEST_F(BuiltinSpritesTest, AFolderOutsideTheResourcesIsRefusedWithAnError) {
  engine::ScopedLogCapture log;
  EXPECT_EQ(Eval<int>("#Util.ResourcesLoadSprite('../' .. folder)"), 0);
  // The parts join to a path that begins with '..', which is refused even though it goes on to
  // name further folders.
  EXPECT_EQ(Eval<int>("#res:LoadResources('..', 'resources', folder)"), 0);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "resource folder '../"));
  // A wrong argument type raises an error in the script, while a refused folder above only logs
  // one and gives an empty array.
  EXPECT_THAT(ErrorOf("Util.ResourcesLoadSprite(3)"),
              HasSubstr("invalid arguments to method: Util.ResourcesLoadSprite"));
}

// Checks only that the names exist for scripts; what the methods do is covered by the tests above.
TEST(AssetBindingSurfaceTest, TheScriptVisibleNamesAreBound) {
  testing_support::ExpectBound({
      {"ResourceManager",
       {"Initialize", "LoadResource", "LoadResources", "UnloadAssetBundle", "UnloadAssetBundles",
        "LoadAssetBundle", "LoadPrefab", "LoadAudio", "LoadTxt", "LoadImage", "LoadSprite",
        "LoadAtlas", "LoadMaterial", "LoadAnimatorController"},
       {},
       {}},
  });
}

}  // namespace
