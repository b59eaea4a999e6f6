#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "assets/resource_manager.h"
#include "core/app_const.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/bundle/text_asset.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/world.h"
#include "tests/assets/content_builder.h"
#include "tests/support/temp_dir.h"

using assets::ResourceManager;
using engine::AssetKind;
using testing::ElementsAre;
using testing_support::ReadFile;

namespace {

// A space "Lobby" on a simulated phone: bundles lobby_a (needs lobby_b and lobby_c), lobby_b,
// lobby_c and lobby_ui, each with text assets, and the manifest bundle Lobby.bundle.
class ResourceManagerTest : public testing::Test {
 protected:
  engine::ScopedPaths paths;

  ResourceManagerTest() {
    engine::Device::Get().set_platform(engine::Platform::Android);
    // The persistent folder must be the root that WriteBundle and WriteManifest write below,
    // because the manager looks for a space's bundles in trq/<space> under it.
    engine::Paths::Get().set_persistent_folder(dir.str());
    engine::Paths::Get().set_data_folder(dir.str() + "/app");
    WriteBundle("lobby_a.bundle", {{"a1", "alpha"}, {"a2", "beta"}});
    WriteBundle("lobby_b.bundle", {{"b1", "bee"}});
    WriteBundle("lobby_c.bundle", {{"c1", "sea"}});
    WriteBundle("lobby_ui.bundle", {{"panel", "ui"}});
    WriteBundle("poker_table.bundle", {{"t", "table"}}, "Poker");
    // Each entry is a bundle name, a digest and the names it depends on. The digests are 32 copies
    // of one letter, not computed from the files, and the bundles still load.
    WriteManifest("Lobby", {{"lobby_a.bundle", Hash('a'), {"lobby_b.bundle", "lobby_c.bundle"}},
                            {"lobby_b.bundle", Hash('b'), {}},
                            {"lobby_c.bundle", Hash('c'), {}},
                            {"lobby_ui.bundle", Hash('d'), {}}});
    // The scene object holds the component; the fixture keeps a plain pointer and never deletes
    // it.
    manager = engine::SceneObject::Create("GameManager")->AddComponent<ResourceManager>();
  }

  static std::string Hash(char c) { return std::string(32, c); }

  void WriteBundle(const std::string& name, std::vector<std::pair<std::string, std::string>> texts,
                   const std::string& space = "Lobby") {
    engine::BundleWriter writer;
    for (auto& [asset, text] : texts)
      writer.Add(AssetKind::Text, asset, assets_testing::ToBytes(text));
    const auto bytes = writer.Finish();
    dir.Write("trq/" + space + "/" + name, std::string(bytes.begin(), bytes.end()));
  }

  void WriteManifest(const std::string& space,
                     const std::vector<engine::ManifestAsset::Entry>& entries) {
    engine::BundleWriter writer;
    writer.Add(AssetKind::Manifest, "manifest",
               assets_testing::ToBytes(engine::ManifestAsset::Encode(entries)));
    const auto bytes = writer.Finish();
    dir.Write("trq/" + space + "/" + space + ".bundle", std::string(bytes.begin(), bytes.end()));
  }

  // Steps frames until the condition holds; bundle opens and asset loads finish on worker threads.
  bool StepUntil(const std::function<bool()>& condition) {
    // Up to 2000 frames of 1/30 s pass about 67 s of engine time, but the 1 ms sleep in each round
    // is what gives the worker threads at least 2 s of real time. Without it the frames could run
    // out before a file is opened.
    for (int i = 0; i < 2000; ++i) {
      if (condition()) return true;
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last step may have met the condition, so it is checked once more before giving up.
    return condition();
  }

  // A failed ASSERT returns from this helper alone; the calling test carries on and then fails on
  // its own checks.
  void InitLobby() {
    bool ready = false;
    manager->Initialize("Lobby", [&] { ready = true; });
    ASSERT_TRUE(StepUntil([&] { return ready; }));
  }

  // Loads text assets and returns their texts ("" for an empty slot) once the callback ran.
  std::vector<std::string> LoadTexts(const std::string& bundle, std::vector<std::string> names) {
    // The optional tells "not called back yet" apart from a callback that delivered an empty
    // result.
    std::optional<ResourceManager::Result> result;
    manager->LoadAsset(
        AssetKind::Text, "Lobby", bundle, std::move(names),
        [&](const ResourceManager::Result& r) { result = r; }, nullptr);
    // EXPECT is used because ASSERT needs a function returning void. After a timeout the empty
    // result yields no texts, so the caller's ElementsAre fails too.
    EXPECT_TRUE(StepUntil([&] { return result.has_value(); }));
    return Texts(result.value_or(ResourceManager::Result{}));
  }

  // A null slot and an asset that is not a TextAsset both become "", which keeps the positions
  // aligned with the result but makes them look the same as a text that is really empty.
  static std::vector<std::string> Texts(const ResourceManager::Result& result) {
    std::vector<std::string> texts;
    for (auto& asset : result) {
      auto text = std::dynamic_pointer_cast<engine::TextAsset>(asset);
      texts.push_back(text ? std::string(text->text()) : "");
    }
    return texts;
  }

  // Returns -100 for a bundle that is not found, well away from real counts, which reach 0 and
  // even -1 in these tests.
  int Count(const std::string& bundle) {
    auto* info = manager->GetLoadedAssetBundle(bundle);
    return info ? info->m_ReferencedCount : -100;
  }

  testing_support::TempDir dir;
  // Declared after dir, so the loop is destroyed before the folder object it reads files from.
  engine::Loop loop{engine::World::Get()};
  ResourceManager* manager;
};

TEST_F(ResourceManagerTest, InitializeLoadsTheManifestOnceAndCallsBack) {
  InitLobby();
  ASSERT_NE(manager->Manifest("Lobby"), nullptr);
  int calls = 0;
  manager->Initialize("Lobby", [&] { ++calls; });
  EXPECT_EQ(calls, 1) << "a loaded manifest calls back at once";
}

struct NameCase {
  const char* pathName;
  const char* abName;
  const char* expected;
};

// Lets GoogleTest print a failing case by the requested name instead of dumping the struct's
// bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << c.abName;
}

class RealAssetPathTest : public ResourceManagerTest,
                          public testing::WithParamInterface<NameCase> {};

TEST_P(RealAssetPathTest, ShortNamesResolveToManifestNames) {
  InitLobby();
  EXPECT_EQ(manager->GetRealAssetPath(GetParam().pathName, GetParam().abName), GetParam().expected);
}

// "UI" is lowercased, prefixed with the space and given the suffix: lobby_ui.bundle. "ui.bundle"
// already has the suffix, so it is not added twice. A name with a slash gets no prefix and comes
// back although the manifest does not list it, while "missing" becomes lobby_missing.bundle, which
// is not listed, and so gives "". The manifest bundle's own name is returned with its case
// unchanged.
INSTANTIATE_TEST_SUITE_P(Names, RealAssetPathTest,
                         testing::Values(NameCase{"Lobby", "Lobby.bundle", "Lobby.bundle"},
                                         NameCase{"Lobby", "UI", "lobby_ui.bundle"},
                                         NameCase{"Lobby", "ui.bundle", "lobby_ui.bundle"},
                                         NameCase{"Lobby", "Sub/Folder/X", "sub/folder/x.bundle"},
                                         NameCase{"Lobby", "missing", ""}));

TEST_F(ResourceManagerTest, AnUnknownShortNameWarnsWithTheKey) {
  InitLobby();
  engine::ScopedLogCapture log;
  manager->GetRealAssetPath("Lobby", "Nope");
  // The three escaped bytes are one full-width colon in UTF-8. The letter l after them is not a
  // hex digit, so the last escape ends where it should.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                            "This AssetBundle does not exist. Name \xef\xbc\x9alobby_nope.bundle"));
  EXPECT_THROW(manager->GetRealAssetPath("Poker", "table"), std::logic_error)
      << "a space without a loaded manifest is the caller's error";
}

TEST_F(ResourceManagerTest, TwoRequestsInOneFrameShareOneOpenAndCallBackInOrder) {
  InitLobby();
  std::vector<std::string> order;
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "ui", {"panel"},
      [&](auto& r) { order.push_back("first:" + Texts(r)[0]); }, nullptr);
  // No frame is stepped between the two calls, so this request arrives while the first is still
  // pending.
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "ui", {"panel"},
      [&](auto& r) { order.push_back("second:" + Texts(r)[0]); }, nullptr);
  ASSERT_TRUE(StepUntil([&] { return order.size() == 2; }));
  EXPECT_THAT(order, ElementsAre("first:ui", "second:ui"));
  // Two direct requests leave the count at 0: it counts the bundles that depend on this one, not
  // the requests made for it.
  EXPECT_EQ(Count("lobby_ui.bundle"), 0);
  // A later request for the held bundle only loads assets.
  EXPECT_THAT(LoadTexts("ui", {"panel"}), ElementsAre("ui"));
}

TEST_F(ResourceManagerTest, MissingAssetsLeaveEmptySlotsInRequestOrder) {
  InitLobby();
  EXPECT_THAT(LoadTexts("a", {"a2", "nothing", "a1"}), ElementsAre("beta", "", "alpha"));
}

TEST_F(ResourceManagerTest, DependenciesAreCountedAndReleasedWithTheBundle) {
  InitLobby();
  // Loading b directly leaves it at 0. Loading a then raises b to 1, and c, opened only as a
  // dependency, starts at 1 as well.
  EXPECT_THAT(LoadTexts("b", {"b1"}), ElementsAre("bee"));
  EXPECT_EQ(Count("lobby_b.bundle"), 0);
  EXPECT_THAT(LoadTexts("a", {"a1"}), ElementsAre("alpha"));
  EXPECT_EQ(Count("lobby_b.bundle"), 1);
  EXPECT_EQ(Count("lobby_c.bundle"), 1);
  EXPECT_EQ(Count("lobby_a.bundle"), 0);

  engine::ScopedLogCapture log;
  // Unloading a lowers b and c from 1 to 0, which removes them too, even though b was first loaded
  // by a request of its own.
  manager->UnloadAssetBundle("Lobby", "a", true);
  EXPECT_EQ(manager->GetLoadedAssetBundle("lobby_a.bundle"), nullptr);
  EXPECT_EQ(manager->GetLoadedAssetBundle("lobby_b.bundle"), nullptr);
  EXPECT_EQ(manager->GetLoadedAssetBundle("lobby_c.bundle"), nullptr);
  EXPECT_TRUE(log->Contains("assetbundle(s) in memory before unloading lobby_a.bundle"));
  EXPECT_TRUE(log->Contains("lobby_a.bundle has been unloaded successfully  False"));
  EXPECT_TRUE(log->Contains("1 assetbundle(s) in memory after unloading lobby_a.bundle"))
      << "only the manifest bundle is left";

  // Loading it again records and counts the dependencies again.
  EXPECT_THAT(LoadTexts("a", {"a2"}), ElementsAre("beta"));
  EXPECT_EQ(Count("lobby_b.bundle"), 1);
  EXPECT_EQ(Count("lobby_c.bundle"), 1);
}

TEST_F(ResourceManagerTest, UnloadingWhileARequestIsPendingOnlyLowersTheCount) {
  InitLobby();
  EXPECT_THAT(LoadTexts("ui", {"panel"}), ElementsAre("ui"));
  bool served = false;
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "ui", {"panel"}, [&](auto&) { served = true; }, nullptr);
  // Called before any frame is stepped, so the new request is still waiting. The count goes from 0
  // to -1, but the bundle stays held and the request is served.
  manager->UnloadAssetBundle("Lobby", "ui", false);
  EXPECT_EQ(Count("lobby_ui.bundle"), -1);
  ASSERT_TRUE(StepUntil([&] { return served; }));
  EXPECT_NE(manager->GetLoadedAssetBundle("lobby_ui.bundle"), nullptr);
}

TEST_F(ResourceManagerTest, UnloadingASpaceReleasesBundlesNamedAfterIt) {
  InitLobby();
  // This brings in b and c as dependencies at count 1, so the space-wide unload has to remove
  // entries that are still counted as well as those at 0.
  LoadTexts("a", {"a1"});
  LoadTexts("ui", {"panel"});
  manager->UnloadAssetBundles("Lobby", true);
  for (auto name : {"lobby_a.bundle", "lobby_b.bundle", "lobby_c.bundle", "lobby_ui.bundle"})
    EXPECT_EQ(manager->GetLoadedAssetBundle(name), nullptr) << name;
  EXPECT_NE(manager->GetLoadedAssetBundle("Lobby.bundle"), nullptr)
      << "the manifest bundle's name holds \"Lobby\", not \"lobby\"";
}

TEST_F(ResourceManagerTest, ABundleWhoseDependencyWasUnloadedIsNoLongerFound) {
  InitLobby();
  LoadTexts("a", {"a1"});
  manager->UnloadAssetBundle("Lobby", "c", true);  // count 1 -> 0: unloaded
  // a was never unloaded itself: the lookup also returns null when one of the bundle's
  // dependencies is no longer held.
  EXPECT_EQ(manager->GetLoadedAssetBundle("lobby_a.bundle"), nullptr);
  engine::ScopedLogCapture log;
  bool called = false;
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "a", {"a1"}, [&](auto&) { called = true; }, nullptr);
  // The request ends in this log line and not in a callback, so the log is the only sign to wait
  // for.
  ASSERT_TRUE(StepUntil([&] { return log->Contains("OnLoadAsset--->>>lobby_a.bundle"); }));
  EXPECT_FALSE(called);
}

TEST_F(ResourceManagerTest, UnknownBundlesAreServedAtOnceFromBuiltInResources) {
  InitLobby();
  std::optional<ResourceManager::Result> result;
  manager->LoadAsset(
      AssetKind::Template, "Lobby", "nowhere", {"x", "y"}, [&](auto& r) { result = r; }, nullptr);
  ASSERT_TRUE(result.has_value()) << "called back before returning";
  // Two names give two slots; whether either slot holds an asset is not checked.
  EXPECT_EQ(result->size(), 2u);
}

TEST_F(ResourceManagerTest, TypeNamesMatchExactlyAndOthersDoNothing) {
  InitLobby();
  int calls = 0;
  // "textasset" differs from the accepted "TextAsset" in case alone.
  for (auto type : {"textasset", "", "Widget"})
    manager->LoadResource(
        "Lobby", "ui", {"panel"}, type, [&](auto&) { ++calls; }, nullptr);
  // Nothing signals that a request was ignored, so a few frames are stepped to give an unwanted
  // callback the chance to run.
  for (int i = 0; i < 10; ++i) loop.Step(1.0 / 30);
  EXPECT_EQ(calls, 0);
  std::vector<std::string> all;
  // Takes no asset names and delivers every text asset of the bundle. The order is not part of the
  // check, hence the unordered match.
  manager->LoadResources(
      "Lobby", "a", "TextAsset", [&](auto& r) { all = Texts(r); }, nullptr);
  ASSERT_TRUE(StepUntil([&] { return !all.empty(); }));
  EXPECT_THAT(all, testing::UnorderedElementsAre("alpha", "beta"));
}

struct RecordingFunction : core::ScriptFunction {
  int calls = 0;
  size_t slots = 0;
  void Call(const core::ScriptValues& args) override {
    ++calls;
    // The result arrives as a std::any inside the first script value. A missing argument or
    // another type throws here, so a changed argument format cannot pass unnoticed.
    slots = std::any_cast<ResourceManager::Result>(std::get<std::any>(args.at(0))).size();
  }
};

TEST_F(ResourceManagerTest, ALuaCallbackRunsOnceAfterTheNativeOneAndIsReleased) {
  InitLobby();
  auto lua = std::make_shared<RecordingFunction>();
  bool native_first = false;
  // The lambda captures lua by reference and adds no owner. It records true only if the script
  // function has not run yet, and a final use_count of 1 means the test holds the last reference.
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "b", {"b1"}, [&](auto&) { native_first = lua->calls == 0; }, lua);
  ASSERT_TRUE(StepUntil([&] { return lua->calls == 1; }));
  EXPECT_TRUE(native_first);
  EXPECT_EQ(lua->slots, 1u);
  EXPECT_EQ(lua.use_count(), 1) << "the request let go of its reference";
}

TEST_F(ResourceManagerTest, ABrokenBundleIsLoggedAndNeverCallsBack) {
  // The manifest bundle is left intact, so InitLobby still succeeds and the failure appears when
  // ui itself is requested.
  dir.Write("trq/Lobby/lobby_ui.bundle", "this is not a zip archive");
  InitLobby();
  engine::ScopedLogCapture log;
  bool called = false;
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "ui", {"panel"}, [&](auto&) { called = true; }, nullptr);
  ASSERT_TRUE(StepUntil([&] { return log->Contains("OnLoadAsset--->>>lobby_ui.bundle"); }));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "lobby_ui.bundle"));
  EXPECT_FALSE(called);
}

TEST_F(ResourceManagerTest, AManifestBundleWithoutAManifestLeavesNoEntryBehind) {
  // This bundle opens normally but holds a text asset and no asset of the manifest kind.
  WriteBundle("Poker.bundle", {{"not-a-manifest", "x"}}, "Poker");
  engine::ScopedLogCapture log;
  bool ready = false;
  manager->Initialize("Poker", [&] { ready = true; });
  ASSERT_TRUE(StepUntil([&] { return log->Contains("holds no manifest"); }));
  // Extra frames after the log line, so that a late callback would still be caught by the checks
  // below.
  for (int i = 0; i < 5; ++i) loop.Step(1.0 / 30);
  EXPECT_FALSE(ready);
  EXPECT_EQ(manager->Manifest("Poker"), nullptr);
  // A second attempt makes a fresh request rather than joining a stale one.
  log->Clear();
  // The log has just been cleared, so the wait below can be met only by a message from this second
  // attempt.
  manager->Initialize("Poker", [&] { ready = true; });
  EXPECT_TRUE(StepUntil([&] { return log->Contains("holds no manifest"); }));
}

// A manifest that fails to load sets the space's local file list aside, so the next start checks
// every file by its digest; a manifest that loads leaves it alone. A bundle other than the
// manifest that fails (ABrokenBundleIsLoggedAndNeverCallsBack) is only logged.
class DamagedManifestTest : public ResourceManagerTest,
                            public testing::WithParamInterface<const char*> {};

TEST_P(DamagedManifestTest, SetsTheLocalFileListAside) {
  const std::string list = R"({"version":"1.0","files":[]})";
  dir.Write("trq/Lobby/Lobby.txt", list);
  // Read before any damage is done, since the truncated case is built from the first 100 bytes of
  // the valid file.
  const std::string manifest = ReadFile(dir.path() / "trq/Lobby/Lobby.bundle");
  // Copied into a std::string so that the comparisons below compare text and not pointers.
  // "intact" matches none of the three branches and serves as the control case.
  const std::string damage = GetParam();
  if (damage == "truncated") dir.Write("trq/Lobby/Lobby.bundle", manifest.substr(0, 100));
  if (damage == "empty") dir.Write("trq/Lobby/Lobby.bundle", "");
  // The asset has the expected name but the text kind, which shows that the name alone does not
  // make it a manifest.
  if (damage == "no_manifest") WriteBundle("Lobby.bundle", {{"manifest", "text, not a manifest"}});
  engine::ScopedLogCapture log;
  bool ready = false;
  manager->Initialize("Lobby", [&] { ready = true; });
  const std::string aside = (dir.path() / "trq/Lobby/Lobby.txt.damaged").string();
  if (damage == "intact") {
    ASSERT_TRUE(StepUntil([&] { return ready; }));
    EXPECT_EQ(ReadFile(dir.path() / "trq/Lobby/Lobby.txt"), list);
    EXPECT_FALSE(std::filesystem::exists(aside));
  } else {
    ASSERT_TRUE(StepUntil([&] { return log->Contains("is set aside as " + aside); }));
    EXPECT_FALSE(ready);
    EXPECT_EQ(ReadFile(aside), list);
    // An empty read means the list is no longer under its old name; its contents were found in the
    // .damaged file just above.
    EXPECT_EQ(ReadFile(dir.path() / "trq/Lobby/Lobby.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Manifests, DamagedManifestTest,
                         testing::Values("intact", "truncated", "empty", "no_manifest"));

TEST_F(ResourceManagerTest, BundleNamesThatLeaveTheContentFolderAreRefused) {
  // A real bundle beside the content folder trq/, which each name below would reach.
  WriteBundle("secret.bundle", {{"secret", "outside"}}, "..");
  InitLobby();
  engine::ScopedLogCapture log;
  // From trq/Lobby, two steps up reach the root that holds secret.bundle; in the next call the
  // space ".." gets there from trq/ in one step. As the file exists, null cannot be put down to a
  // missing file.
  EXPECT_EQ(manager->LoadAssetBundle("Lobby", "../../secret"), nullptr);
  EXPECT_EQ(manager->LoadAssetBundle("..", "secret"), nullptr);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "is refused"));
  log->Clear();
  bool called = false;
  // Here x/ adds a level, so three steps up are needed to reach the same file. The refusal of this
  // asynchronous request is awaited through the log.
  manager->LoadAsset(
      AssetKind::Text, "Lobby", "x/../../../secret", {"secret"}, [&](auto&) { called = true; },
      nullptr);
  ASSERT_TRUE(StepUntil([&] { return log->Contains("is refused"); }));
  for (int i = 0; i < 5; ++i) loop.Step(1.0 / 30);
  EXPECT_FALSE(called) << "served like a bundle that cannot be opened";
}

// InitLobby is not called: these calls work without a loaded manifest and take the file name,
// "lobby_b" rather than "b", with or without the suffix.
TEST_F(ResourceManagerTest, SynchronousLoadsOpenBundleFilesDirectly) {
  EXPECT_EQ(manager->LoadAssetBundle("Lobby", "missing"), nullptr);
  auto bundle = manager->LoadAssetBundle("Lobby", "lobby_b");
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(manager->LoadAssetBundle("Lobby", "lobby_b.bundle"), bundle)
      << "held bundles are reused";
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(
      manager->LoadAssetNow(AssetKind::Text, "Lobby", "lobby_a", "a1"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "alpha");
  // The name passed does not filter anything: both a1 and a2 are returned.
  EXPECT_EQ(manager->LoadAssetsNow(AssetKind::Text, "Lobby", "lobby_a", "ignored").size(), 2u);
}

}  // namespace
