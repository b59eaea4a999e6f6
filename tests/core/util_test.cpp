#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/app_const.h"
#include "core/util.h"
#include "engine/paths.h"
#include "tests/core/app_fixture.h"
#include "tests/support/temp_dir.h"

using core::AppConst;
using core::ScriptValue;
using core::Util;
using testing_support::TempDir;

namespace {

// Text without an underscore comes back whole, while a trailing underscore leaves an empty result.
TEST(UtilTest, UidKeepsWhatFollowsTheLastUnderscore) {
  EXPECT_EQ(Util::Uid("room_12_345"), "345");
  EXPECT_EQ(Util::Uid("plain"), "plain");
  EXPECT_EQ(Util::Uid("trailing_"), "");
}

struct FloatCase {
  double in;
  float out;
};

std::ostream& operator<<(std::ostream& out, const FloatCase& c) {
  return out << c.in;
}

class FloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatTest, RoundsToTwoDecimalsTiesToEven) {
  EXPECT_FLOAT_EQ(Util::Float(GetParam().in), GetParam().out);
}

// 0.125 and 0.375 are exact in binary and therefore true ties: 12.5 hundredths go down to the even
// 12, and 37.5 go up to the even 38. 1.256 is no tie and simply rounds to 1.26.
INSTANTIATE_TEST_SUITE_P(Values, FloatTest,
                         testing::Values(FloatCase{1.256, 1.26f}, FloatCase{0.125, 0.12f},
                                         FloatCase{0.375, 0.38f}, FloatCase{-2.5, -2.5f},
                                         FloatCase{3, 3.0f}));

TEST(UtilTest, IntegerConversionsRoundTiesToEvenAndParseTexts) {
  EXPECT_EQ(Util::Int(2.5), 2);
  EXPECT_EQ(Util::Int(3.5), 4);
  EXPECT_EQ(Util::Int(-2.5), -2);
  EXPECT_EQ(Util::Int(std::string("42")), 42);
  EXPECT_EQ(Util::Int(true), 1);
  // This value is 2 to the power of 33, which does not fit in 32 bits.
  EXPECT_EQ(Util::Long(std::string("8589934592")), 8589934592LL);
  // The whole text has to be a number, so leading digits do not save "12abc". A number too large
  // for an int raises out_of_range instead of wrapping, and an empty value counts as an invalid
  // argument.
  EXPECT_THROW(Util::Int(std::string("12abc")), std::invalid_argument);
  EXPECT_THROW(Util::Int(4e9), std::out_of_range);
  EXPECT_THROW(Util::Int(ScriptValue{}), std::invalid_argument);
  EXPECT_FLOAT_EQ(Util::Float(std::string("1.256")), 1.26f);
}

// The integer range excludes its upper bound, so only 3, 4 and 5 may appear, while the float range
// may include it.
TEST(UtilTest, RandomNumbersStayInTheirRanges) {
  for (int i = 0; i < 1000; ++i) {
    const int value = Util::RandomInt(3, 6);
    EXPECT_GE(value, 3);
    EXPECT_LT(value, 6);
    const float f = Util::RandomFloat(0.5f, 0.75f);
    EXPECT_GE(f, 0.5f);
    EXPECT_LE(f, 0.75f);
  }
}

TEST(UtilTest, Md5OfTextsMatchesKnownDigests) {
  EXPECT_EQ(Util::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The right side spells out the UTF-8 bytes of the two characters, three each, so the digest is
  // tied to that encoding.
  EXPECT_EQ(Util::MD5("大厅"), Util::MD5(std::string("\xe5\xa4\xa7\xe5\x8e\x85")));
}

TEST(UtilTest, Md5OfAFileAndTheErrorForAMissingOne) {
  TempDir dir;
  const auto file = dir.Write("a.txt", "abc");
  EXPECT_EQ(Util::md5file(file.string()), "900150983cd24fb0d6963f7d28e17f72");
  try {
    Util::md5file((dir.path() / "missing").string());
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("md5file() fail, error:"));
  }
}

TEST(UtilTest, SizesOfFilesAndFolders) {
  TempDir dir;
  dir.Write("space/a.bin", std::string(2048, 'x'));
  dir.Write("space/sub/b.bin", std::string(1000, 'y'));
  EXPECT_EQ(Util::FileSize((dir.path() / "space/a.bin").string()), 2048);
  // A folder counts everything below it, including subfolders: 2048 + 1000 = 3048 bytes.
  EXPECT_EQ(Util::FileSize((dir.path() / "space").string()), 3048);
  // DirectorySize reports units of 1024 bytes and also accepts a single file, so 2048 bytes give
  // 2.
  EXPECT_FLOAT_EQ(Util::DirectorySize((dir.path() / "space/a.bin").string()), 2.0f);
  EXPECT_THROW(Util::FileSize((dir.path() / "nothing").string()), std::runtime_error);
}

TEST(UtilTest, GetFilesLeavesOutMetadataFiles) {
  TempDir dir;
  dir.Write("a.bundle", "1");
  dir.Write("a.bundle.meta", "1");
  dir.Write(".DS_Store", "1");
  dir.Write("sub/b.txt", "1");
  // The result holds bare names from the top level only: b.txt is missing because it lies in a
  // subfolder, the other two because they are metadata.
  EXPECT_THAT(Util::GetFiles(dir.str()), testing::ElementsAre("a.bundle"));
}

TEST(UtilTest, DirectoryFingerprintFollowsFilesNotContents) {
  TempDir dir;
  // An empty folder gives the digest of the empty text, which serves as the baseline for the
  // comparisons below.
  EXPECT_EQ(Util::md5Directory(dir.str(), true), Util::MD5(""));
  dir.Write("a.txt", "1");
  const std::string one = Util::md5Directory(dir.str(), true);
  EXPECT_NE(one, Util::MD5(""));
  dir.Write("sub/b.txt", "2");
  EXPECT_EQ(Util::md5Directory(dir.str(), false), one)
      << "not recursive: the subfolder is not seen";
  EXPECT_NE(Util::md5Directory(dir.str(), true), one);
  // Metadata files do not enter the fingerprint, so adding one must leave the earlier value
  // unchanged.
  dir.Write("x.meta", "ignored");
  EXPECT_EQ(Util::md5Directory(dir.str(), false), one);
}

TEST(UtilTest, TimeStampsAgreeWithTheSystemClock) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // GetTime counts milliseconds and must be within one second of the clock. GetUnix counts seconds
  // and is held only to two hours.
  EXPECT_NEAR(static_cast<double>(Util::GetTime()), static_cast<double>(now), 1000.0);
  EXPECT_NEAR(static_cast<double>(Util::GetUnix()), now / 1000.0, 2 * 3600.0);
}

struct LocationCase {
  const char* name;
  engine::Platform platform;
  bool debug;
  std::string data_path, content_path, relative_path;  // "$D" is the data folder, "$P" persistent
};

std::ostream& operator<<(std::ostream& out, const LocationCase& c) {
  return out << c.name;
}

class LocationTest : public testing::TestWithParam<LocationCase> {
 protected:
  core::ScopedAppConst app_const;
  engine::ScopedDevice device;
  engine::ScopedPaths saved_paths;
};

// Fills in the markers of the location table; besides the two described there, $S is the shipped
// content folder and $C the working directory. Each search restarts from the beginning of the
// text, so a value must not contain its own marker or the loop would never end.
std::string Expand(std::string text) {
  auto replace = [&](const std::string& key, const std::string& value) {
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  };
  replace("$S", "/opt/hall/shipped");
  replace("$D", "/opt/hall/data");
  replace("$P", "/home/u/store");
  replace("$C", std::filesystem::current_path().string());
  return text;
}

TEST_P(LocationTest, LocationsFollowThePlatform) {
  auto& paths = engine::Paths::Get();
  paths.set_data_folder("/opt/hall/data");
  paths.set_persistent_folder("/home/u/store");
  paths.set_shipped_content_folder("/opt/hall/shipped");
  engine::Device::Get().set_platform(GetParam().platform);
  AppConst::DebugMode = GetParam().debug;
  EXPECT_EQ(Util::DataPath(), Expand(GetParam().data_path));
  EXPECT_EQ(Util::AppContentPath(), Expand(GetParam().content_path));
  EXPECT_EQ(Util::GetRelativePath(), Expand(GetParam().relative_path));
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, LocationTest,
    testing::Values(
        LocationCase{"android", engine::Platform::Android, false, "$P/trq/",
                     "jar:file://$D!/assets/", "file://$P/trq/"},
        LocationCase{"ios", engine::Platform::IOS, false, "$P/trq/", "$D/Raw/", "file://$P/trq/"},
        LocationCase{"desktop", engine::Platform::Desktop, false, "$P/trq/", "$S/", "file://$S/"},
        LocationCase{"desktop_debug", engine::Platform::Desktop, true, "$D/StreamingAssets/", "$S/",
                     "file://$S/"},
        LocationCase{"editor", engine::Platform::Editor, false, "/opt/hall/trq/", "$S/",
                     "file:///opt/hall/trq/"},
        LocationCase{"editor_debug", engine::Platform::Editor, true, "$D/StreamingAssets/", "$S/",
                     "file://$C/Assets/StreamingAssets/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UtilTest, LocalGameListNamesTheSpaceFolders) {
  engine::ScopedPaths saved_paths;
  TempDir dir;
  engine::Paths::Get().set_persistent_folder(dir.str());
  dir.Write("trq/Lobby/Lobby.txt", "{}");
  dir.Write("trq/Poker/Poker.txt", "{}");
  dir.Write("trq/loose.txt", "");
  auto spaces = Util::LocalGameList();
  std::sort(spaces.begin(), spaces.end());
  EXPECT_THAT(spaces, testing::ElementsAre("Lobby", "Poker"));
}

// Each test derives the identifiers afresh from a device of its own.
class AppConstTest : public testing::Test {
 protected:
  AppConstTest() { AppConst::derived_initialized = false; }
  core::ScopedAppConst app_const;
  engine::ScopedDevice device;
};

TEST_F(AppConstTest, DerivedIdentifiers) {
  engine::Device::Get().set_unique_identifier(std::string(40, 'a'));
  engine::Device::Get().set_app_version("1.8");
  AppConst::InitializeDerived();
  EXPECT_EQ(AppConst::MobileMachine, Util::MD5(std::string(32, 'a')));
  ASSERT_TRUE(AppConst::Version.has_value());
  EXPECT_FLOAT_EQ(*AppConst::Version, 1.8f);
  EXPECT_EQ(AppConst::buildVersion, AppConst::Version);
  EXPECT_TRUE(AppConst::UpdateMode);
  EXPECT_EQ(AppConst::InitUrl, AppConst::WebUrl + "/AppInit.txt");
}

TEST_F(AppConstTest, ShortDeviceIdentifierIsDigestedWhole) {
  engine::Device::Get().set_unique_identifier("abc");
  AppConst::InitializeDerived();
  EXPECT_EQ(AppConst::MobileMachine, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(AppConstTest, VersionTexts) {
  EXPECT_FLOAT_EQ(*AppConst::ParseVersion("2.15"), 2.15f);
  EXPECT_FLOAT_EQ(*AppConst::ParseVersion("3"), 3.0f);
  EXPECT_FLOAT_EQ(*AppConst::ParseVersion("1.8.2"), 1.8f);
  EXPECT_FALSE(AppConst::ParseVersion("beta"));
  AppConst::SetUpdateServer("http://127.0.0.1:9000/");
  EXPECT_EQ(AppConst::WebUrl, "http://127.0.0.1:9000");
  EXPECT_EQ(AppConst::InitUrl, "http://127.0.0.1:9000/AppInit.txt");
}

TEST(UtilTest, SceneObjectLookupsAndAdd) {
  auto* root = engine::SceneObject::Create("root");
  auto* panel = engine::SceneObject::Create("panel", &root->transform());
  auto* button = engine::SceneObject::Create("button", &panel->transform());
  auto* sibling = engine::SceneObject::Create("sibling", &root->transform());
  EXPECT_EQ(Util::Child(root, "panel/button"), button);
  EXPECT_EQ(Util::Peer(panel, "sibling"), sibling);
  // A null root gives null back. The cast only gives the literal a definite pointer type.
  EXPECT_EQ(Util::Child(static_cast<engine::SceneObject*>(nullptr), "x"), nullptr);
  auto* first = button->AddComponent<core_test::FakeScriptHost>();
  // Add makes a new component although the button already has one, and later lookups find the new
  // one, not the first.
  auto* fresh = Util::Add<core_test::FakeScriptHost>(button);
  EXPECT_NE(first, fresh);
  EXPECT_EQ(Util::Get<core_test::FakeScriptHost>(root, "panel/button"), fresh);
  EXPECT_EQ(Util::Get<core_test::FakeScriptHost>(root, "panel/none"), nullptr);
}

TEST(UtilTest, ClearChildDestroysEveryDirectChild) {
  engine::Loop loop(engine::World::Get());
  auto* root = engine::SceneObject::Create("root");
  engine::Ref<engine::SceneObject> a(engine::SceneObject::Create("a", &root->transform()));
  engine::Ref<engine::SceneObject> b(engine::SceneObject::Create("b", &root->transform()));
  Util::ClearChild(&root->transform());
  Util::ClearChild(nullptr);
  // The children are checked after a frame has passed, through references that turn false once
  // their object is gone, since raw pointers could not be tested then.
  loop.Step(0.1);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(root->transform().child_count(), 0);
}

TEST(UtilTest, TransformFamily) {
  auto* parent = engine::SceneObject::Create("parent");
  auto* child = engine::SceneObject::Create("child", &parent->transform());
  Util::SetPos(&parent->transform(), {1, 0, 0});
  // SetPos works in world space: with the parent at x = 1, a child at world x = 3 has local x = 2.
  Util::SetPos(&child->transform(), {3, 0, 0});
  EXPECT_EQ(child->transform().local_position(), glm::vec3(2, 0, 0));
  // The local offset (0, 1, 0) is added to the parent's (1, 0, 0), giving (1, 1, 0) in the world.
  Util::SetLocalPos(&child->transform(), {0, 1, 0});
  EXPECT_EQ(child->transform().position(), glm::vec3(1, 1, 0));
  Util::SetRotationEuler(&parent->transform(), {0, 90, 0});
  // With no rotation of its own the child shows the parent's yaw of 90 degrees.
  Util::SetLocalRotationEuler(&child->transform(), {0, 0, 0});
  EXPECT_NEAR(child->transform().euler_angles().y, 90.0f, 1e-3f);
  // This sets the world orientation, so the child's yaw returns to 0 although the parent is still
  // turned by 90. Rotate then adds its 30 degrees to that.
  Util::SetRotation(&child->transform(), {0, 0, 1});
  EXPECT_NEAR(child->transform().euler_angles().y, 0.0f, 1e-3f);
  Util::Rotate(&child->transform(), {0, 30, 0});
  EXPECT_NEAR(child->transform().euler_angles().y, 30.0f, 1e-3f);
  Util::SetLocalEulerAngles(&child->transform(), {10, 0, 0});
  EXPECT_NEAR(child->transform().local_euler_angles().x, 10.0f, 1e-3f);
  Util::SetScale(&child->transform(), {2, 2, 2});
  EXPECT_EQ(child->transform().local_scale(), glm::vec3(2, 2, 2));
}

using CallingLuaTest = core_test::AppFixture;

TEST_F(CallingLuaTest, CallMethodBuildsDottedNamesAndIsANoOpWithoutAFunction) {
  StartApp();
  core::ScriptValues seen;
  lua->functions["Panels.Require"] = [&](const core::ScriptValues& args) {
    seen = args;
    return core::ScriptValues{std::string("ok")};
  };
  lua->functions["Main"] = [](auto&) { return core::ScriptValues{}; };
  auto result = Util::CallMethod("Panels", "Require", {std::string("Login")});
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<std::string>((*result)[0]), "ok");
  EXPECT_EQ(std::get<std::string>(seen[0]), "Login");
  // An empty table name gives plain "Main" without a leading dot. The function returns no values,
  // yet the result still counts as present, unlike that of the missing function below.
  EXPECT_TRUE(Util::CallMethod("", "Main", {}));
  EXPECT_FALSE(Util::CallMethod("Panels", "Missing", {}));
}

// Nothing is started here, so no script host is registered and the call has to come back empty
// instead of failing.
TEST(CallingLuaWithoutHostTest, CallMethodReturnsNothing) {
  EXPECT_FALSE(Util::CallMethod("GameInstance", "Initialize", {}));
}

struct RecordingFunction : core::ScriptFunction {
  std::vector<core::ScriptValues> calls;
  void Call(const core::ScriptValues& args) override { calls.push_back(args); }
};

TEST_F(CallingLuaTest, DelayedLuaCallsRunOnTheMainThreadLater) {
  StartApp();
  auto f = std::make_shared<RecordingFunction>();
  // Even a delay of 0 waits for the next frame. The empty value stands for nil and leads to a call
  // without arguments, while 7.0 is passed as the only one.
  Util::PushLuaFunctionCallRunInDelay(0, f, ScriptValue{});
  Util::PushLuaFunctionCallRunInDelay(0, f, ScriptValue{7.0});
  EXPECT_TRUE(f->calls.empty()) << "never synchronously";
  Frame();
  ASSERT_EQ(f->calls.size(), 2u);
  EXPECT_TRUE(f->calls[0].empty()) << "a nil parameter means no arguments";
  EXPECT_EQ(std::get<double>(f->calls[1][0]), 7.0);
}

TEST_F(CallingLuaTest, ClearMemoryRunsTheLuaCollector) {
  StartApp();
  Util::ClearMemory();
  EXPECT_THAT(lua->journal, testing::Contains("gc"));
}

TEST(UtilTest, CheckRuntimeFileOnlyMattersInTheAuthoringEnvironment) {
  engine::ScopedPaths saved_paths;
  engine::ScopedDevice device;
  TempDir dir;
  engine::Paths::Get().set_data_folder(dir.str());
  engine::Device::Get().set_platform(engine::Platform::Desktop);
  EXPECT_EQ(Util::CheckRuntimeFile(), 0);
  engine::Device::Get().set_platform(engine::Platform::Editor);
  EXPECT_EQ(Util::CheckRuntimeFile(), -1);
  dir.Write("StreamingAssets/x", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), -2);
  dir.Write("LuaScripts/bindings/Util.lua", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), 0);
}

}  // namespace
