#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "tests/content/content_fixture.h"
#include "tests/support/content_server.h"
#include "tests/support/content_tree.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::ReadFile;
using testing_support::SpaceContent;

// Built anew on each call, so a test can add entries to its own copy. The three files are why the
// copy statuses here end in 3, and their order is the order in which they are copied.
SpaceContent Shipped() {
  SpaceContent shipped(kLobby, "1.0");
  shipped.Add("lua/Main.lua", "function Main() end")
      .Add("bundles/deep/ui.bundle", std::string(3000, 'u'))
      .Add("Lobby.bundle", "manifest");
  return shipped;
}

// The shipped content of the lobby copied into the data path.
class ExtractionTest : public ContentTest {
 protected:
  ExtractionTest() {
    core::AppConst::UpdateMode = false;
    flow = MakeFlow(std::make_unique<content::DigestRules>());
  }
  void Ship(const SpaceContent& space) { space.WriteTo(ShippedFolder(space.space())); }
  void Check(const std::string& space = kLobby) { flow->CheckExtractResource(space); }
  bool RunUntilReady() {
    return RunUntil([&] { return !ready.empty() || recorder.Ended(); });
  }
  void ExpectExtracted(const SpaceContent& space) {
    for (const auto& file : space.files())
      EXPECT_EQ(ReadFile(SpaceFolder(space.space()) / file.name), file.bytes) << file.name;
    EXPECT_EQ(ReadFile(SpaceFolder(space.space()) / (space.space() + ".txt")), space.ListText());
  }
  // A file that only an extraction removes.
  fs::path Marker() const { return SpaceFolder(kLobby) / "marker"; }

  std::unique_ptr<content::ContentFlow> flow;
  engine::ScopedLogCapture log;
};

TEST_F(ExtractionTest, AFirstStartCopiesEveryListedFileInOrderOnePerFrame) {
  Ship(Shipped());
  // Taken before Check, so that work done inside the call itself would count too. Three files at
  // one per frame need at least three frames.
  const int64_t start = engine::World::Get().clock().frame_count();
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_THAT(recorder.statuses, ElementsAre("1,0,3", "1,1,3", "1,2,3"));
  ExpectExtracted(Shipped());
  EXPECT_EQ(ready, std::vector<std::string>{kLobby});
  EXPECT_GE(engine::World::Get().clock().frame_count() - start, 3);
}

// The local space has its files, its list and its lua folder, so nothing is missing that could
// trigger a copy. With the update off it is copied all the same, and the marker's absence shows
// that the old folder is cleared and not just written over.
TEST_F(ExtractionTest, WithUpdateOffEveryStartExtractsAfresh) {
  Ship(Shipped());
  Shipped().WriteTo(SpaceFolder(kLobby));
  std::ofstream(Marker()) << "stray";  // the space is complete, and holds a stray file
  fs::create_directories(SpaceFolder(kLobby) / "lua");
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_EQ(recorder.statuses.size(), 3u);
}

TEST_F(ExtractionTest, UpdateOffInDebugModeReportsReadyAtOnceWithoutCopying) {
  core::AppConst::DebugMode = true;
  Ship(Shipped());
  Check();
  EXPECT_EQ(ready, std::vector<std::string>{kLobby});
  EXPECT_THAT(recorder.statuses, IsEmpty());
}

TEST_F(ExtractionTest, AListedFileThatIsNotShippedIsLeftForTheUpdate) {
  SpaceContent listed = Shipped();
  listed.Add("gone.bin", "never shipped");
  Ship(listed);
  // The file is removed after Ship has written the list, so the list still names it. Its turn is
  // still counted, as "1,3,4", and the run goes on to readiness.
  fs::remove(ShippedFolder(kLobby) / "gone.bin");
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_THAT(recorder.statuses, ElementsAre("1,0,4", "1,1,4", "1,2,4", "1,3,4"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "gone.bin is listed but not shipped"));
  EXPECT_FALSE(fs::exists(SpaceFolder(kLobby) / "gone.bin"));
  EXPECT_EQ(ready, std::vector<std::string>{kLobby});
}

TEST_F(ExtractionTest, AnUnsafeShippedEntryIsNotCopiedAndTheRunFails) {
  Ship(Shipped());
  nlohmann::json list = nlohmann::json::parse(Shipped().ListText());
  // Added to the parsed list by hand, after the three good entries, so the rest of the list stays
  // valid and only this path can be refused.
  list["files"].push_back({{"file", "../../outside.txt"}, {"md5", "x"}, {"size", "1"}});
  temp.Write("shipped/outside.txt", "outside");
  temp.Write("shipped/Lobby/Lobby.txt", list.dump());
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_EQ(recorder.statuses.back(), "5");
  // Seen from device/trq/Lobby, "../../outside.txt" resolves to device/outside.txt, the path
  // checked here.
  EXPECT_FALSE(fs::exists(temp.path() / "device/outside.txt"));
  EXPECT_FALSE(fs::exists(SpaceFolder(kLobby) / "Lobby.txt"))
      << "no list: the next start copies again";
  EXPECT_THAT(ready, IsEmpty());
}

TEST_F(ExtractionTest, AnInterruptedCopyLeavesNoListSoTheNextStartCopiesAgain) {
  core::AppConst::UpdateMode = true;
  Ship(Shipped());
  fs::create_directories(ShippedFolder(kLobby) / "lua");
  Check();
  ASSERT_TRUE(RunUntil([&] { return recorder.statuses.size() == 2; }));
  runner->StopAllRoutines();  // the application stops between two frames
  EXPECT_TRUE(fs::exists(SpaceFolder(kLobby) / "lua/Main.lua"));
  EXPECT_FALSE(fs::exists(SpaceFolder(kLobby) / "Lobby.txt"));

  core::AppConst::UpdateMode = false;
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_THAT(recorder.statuses, ElementsAre("1,0,3", "1,1,3", "1,0,3", "1,1,3", "1,2,3"));
  ExpectExtracted(Shipped());
}

// Both calls come before any frame, so the second meets a run that has not finished. Three
// statuses instead of six show that it added no copy of its own.
TEST_F(ExtractionTest, ASecondRequestForASpaceInProgressIsRefused) {
  Ship(Shipped());
  Check();
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "already being prepared"));
  EXPECT_EQ(recorder.statuses.size(), 3u);
}

// A name such as ".." would turn device/trq/.. into device itself, and clearing that folder would
// take keep.txt with it. Each refusal is immediate and sends "5", so five names give five statuses
// without a frame. The log text carries the name, which keeps one iteration from passing on
// another's message.
TEST_F(ExtractionTest, ASpaceNameThatIsNotOneFolderIsRefusedWithoutTouchingAnything) {
  temp.Write("device/keep.txt", "keep");
  for (const std::string name : {"..", "../device", "a/b", "/abs", ""}) {
    Check(name);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "the space name '" + name + "'")) << name;
  }
  EXPECT_EQ(ReadFile(temp.path() / "device/keep.txt"), "keep");
  EXPECT_EQ(recorder.statuses, std::vector<std::string>(5, "5"));
}

// With the update on, the extraction hands over to the update against the server.
class ExtractThenUpdateTest : public ExtractionTest {
 protected:
  ExtractThenUpdateTest() : server(temp.path() / "server") {
    core::AppConst::UpdateMode = true;
    core::AppConst::WebUrl = server.base_url();
  }
  testing_support::ContentServer server;
};

TEST_F(ExtractThenUpdateTest, ACompleteSpaceIsKeptAndOnlyUpdated) {
  Ship(Shipped());
  Shipped().WriteTo(SpaceFolder(kLobby));
  std::ofstream(Marker()) << "kept";
  Shipped().Publish(temp.path() / "server");
  Check();
  ASSERT_TRUE(RunUntilReady());
  // Both versions are 1.0, so the update closes with "4,1,1" without a "3" message, although the
  // space has three files.
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "4,1,1"));
  EXPECT_TRUE(fs::exists(Marker()));
}

// With only a.txt there is no lua folder, and the space counts as incomplete even though its list
// is present. It is first copied at 1.0, then the one file that differs is fetched for 1.1.
TEST_F(ExtractThenUpdateTest, ASpaceWithoutItsScriptFolderIsExtractedAgainThenUpdated) {
  SpaceContent shipped(kLobby, "1.0");
  shipped.Add("a.txt", "a");
  Ship(shipped);
  shipped.WriteTo(SpaceFolder(kLobby));
  std::ofstream(Marker()) << "stray";
  SpaceContent("Lobby", "1.1").Add("a.txt", "a2").Publish(temp.path() / "server");
  Check();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_THAT(recorder.statuses, ElementsAre("1,0,1", "2", "3,0,1", "4,1,1"));
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_EQ(ReadFile(SpaceFolder(kLobby) / "a.txt"), "a2");
}

// A local list that does not read as a file list is no better than a missing one: the space is
// copied afresh and updated, instead of failing "更新失败!>Lobby.txt" at every start.
class DamagedLocalListTest : public ExtractThenUpdateTest,
                             public testing::WithParamInterface<const char*> {};

TEST_P(DamagedLocalListTest, IsTreatedAsMissing) {
  SpaceContent shipped(kLobby, "1.0");
  shipped.Add("lua/Main.lua", "function Main() end");
  Ship(shipped);
  shipped.WriteTo(SpaceFolder(kLobby));
  // Must follow WriteTo, which writes a good list to this same path. The lua folder is in place,
  // so the list alone causes the fresh copy.
  temp.Write("device/trq/Lobby/Lobby.txt", GetParam());
  std::ofstream(Marker()) << "stray";
  SpaceContent published(kLobby, "1.1");
  published.Add("lua/Main.lua", "function Main() end -- 1.1");
  published.Publish(temp.path() / "server");
  Check();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_THAT(recorder.statuses, ElementsAre("1,0,1", "2", "3,0,1", "4,1,1"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "the space is copied afresh"));
  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_EQ(ReadFile(SpaceFolder(kLobby) / "Lobby.txt"), published.ListText());
}

// In turn: JSON cut off in the middle, bytes that are not JSON, an array instead of an object, a
// version that is not a number, and no version at all.
INSTANTIATE_TEST_SUITE_P(Lists, DamagedLocalListTest,
                         testing::Values("{\"version\":\"1.0\",\"fi", "\x89PNG\r\n", "[1,2]",
                                         "{\"version\":\"one\",\"files\":[]}", "{\"files\":[]}\n"));

// Nothing is shipped, so no "1" status appears. Against the empty list both published files count
// as missing, hence two downloads and "4,2,2".
TEST_F(ExtractThenUpdateTest, AMissingShippedListLeavesAnEmptyListAndTheUpdateFetchesAll) {
  SpaceContent published(kLobby, "1.0");
  published.Add("a.txt", "a").Add("lua/b.lua", "b");
  published.Publish(temp.path() / "server");
  Check();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                            (ShippedFolder(kLobby) / "Lobby.txt").string() + "不存在"));
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "3,0,2", "3,1,2", "4,2,2"));
  EXPECT_EQ(ReadFile(SpaceFolder(kLobby) / "lua/b.lua"), "b");
}

// An Android device: the shipped content is inside the installed package, read through the
// engine's web request.
class AndroidExtractionTest : public ExtractionTest {
 protected:
  AndroidExtractionTest() {
    engine::Device::Get().set_platform(engine::Platform::Android);
    engine::Paths::Get().set_data_folder(package.string());
  }

  void Package(const SpaceContent& space, bool with_list = true) {
    // zip_source_buffer keeps only a pointer when its last argument is 0, and the bytes are read
    // in zip_close. The vector must therefore be completely filled before the first pointer is
    // taken and must outlive the close.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& file : space.files())
      entries.emplace_back("assets/" + space.space() + "/" + file.name, file.bytes);
    if (with_list)
      entries.emplace_back("assets/" + space.space() + "/" + space.space() + ".txt",
                           space.ListText());
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries)
      zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0),
                   ZIP_FL_OVERWRITE);
    ASSERT_EQ(zip_close(archive), 0);
  }

  const fs::path package = temp.path() / "app.apk";
};

TEST_F(AndroidExtractionTest, CopiesThePackagedContentMessageForMessage) {
  Package(Shipped());
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_THAT(recorder.statuses, ElementsAre("1,0,3", "1,1,3", "1,2,3"));
  ExpectExtracted(Shipped());
}

TEST_F(AndroidExtractionTest, AnEntryMissingFromThePackageIsLeftForTheUpdate) {
  SpaceContent listed = Shipped();
  listed.Add("gone.bin", "gone");
  Package(listed);
  // The package loses the file but keeps the list that names it.
  int error = 0;
  // Without ZIP_TRUNCATE the existing archive is opened for change. The deletion reaches the file
  // only when zip_close succeeds.
  zip_t* archive = zip_open(package.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  zip_delete(archive, zip_name_locate(archive, "assets/Lobby/gone.bin", 0));
  ASSERT_EQ(zip_close(archive), 0);
  Check();
  ASSERT_TRUE(RunUntilReady());
  EXPECT_EQ(recorder.statuses.size(), 4u);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "gone.bin is not in the package"));
  EXPECT_FALSE(fs::exists(SpaceFolder(kLobby) / "gone.bin"));
  EXPECT_EQ(ready, std::vector<std::string>{kLobby});
}

TEST_F(AndroidExtractionTest, AnUnreadablePackagedListLeavesAnEmptyList) {
  Package(Shipped(), false);
  Check();
  ASSERT_TRUE(RunUntilReady());
  // A packaged file is named by the package path, then "!/" and the path inside the archive, so
  // the warning shows the full jar address.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                            "jar:file://" + package.string() + "!/assets/Lobby/Lobby.txt不存在"));
  EXPECT_EQ(ReadFile(SpaceFolder(kLobby) / "Lobby.txt"), "");
  EXPECT_THAT(recorder.statuses, IsEmpty());
}

}  // namespace
}  // namespace content_test
