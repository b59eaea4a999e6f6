#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "content/lua_game_manager.h"
#include "engine/log.h"
#include "scripting/bind/state.h"
#include "tests/content/content_fixture.h"
#include "tests/support/content_server.h"
#include "tests/support/content_tree.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::ContentServer;
using testing_support::ReadFile;
using testing_support::SpaceContent;

const std::string kGame = "Game1";

std::string GameServerPath(const std::string& file) {
  return "/Android/Game1/" + file;
}

// The scripts' updater driven from real Lua: a script hands LuaGameManager a callback table that
// journals every call into the global `events`.
class LuaGameManagerTest : public ContentTest {
 protected:
  LuaGameManagerTest() : server(temp.path() / "server") {
    core::AppConst::UpdateMode = true;
    core::AppConst::WebUrl = server.base_url();
    manager = core::AppFacade::Instance().AddManager<content::LuaGameManager>("LuaGameManager");
    lua.InstallBindings();
    Lua(R"(
      events = {}
      local function note(text) events[#events + 1] = text end
      manager = LuaHelper.GetLuaGameManager()
      manager:Initialize({
        UpdateMessage = function(data) note("msg " .. table.concat(data, ",")) end,
        UpdateDownload = function(path) note("dl " .. path) end,
        OnResourceInited = function(space) note("ready " .. space) end,
      })
      function Events() return table.concat(events, ";") end
    )");
  }

  void Lua(const std::string& code) { lua.Run(code, "test"); }
  // Calls the Lua function of the same name, which joins the journal with semicolons. Without a
  // result it gives an empty text.
  std::string Events() {
    auto result = lua.CallByName("Events", {});
    return result && !result->empty() ? std::get<std::string>(result->front()) : "";
  }
  // The journal without the download notices, which carry full paths.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::stringstream all(Events());
    for (std::string call; std::getline(all, call, ';');)
      if (call.rfind("dl ", 0) != 0) calls.push_back(call);
    return calls;
  }
  // Searches the whole journal, including entries from earlier runs. Waiting for a text that is
  // already there returns without waiting for the new run.
  bool Has(const std::string& call) { return Events().find(call) != std::string::npos; }
  void Check() { Lua("manager:CheckExtractResource('Game1')"); }
  bool RunUntilCalled(const std::string& call, double seconds = 30) {
    return RunUntil([&] { return Has(call); }, seconds);
  }
  void Install(const SpaceContent& space) { space.WriteTo(SpaceFolder(kGame)); }
  void Publish(const SpaceContent& space) { space.Publish(temp.path() / "server"); }

  ContentServer server;
  content::LuaGameManager* manager = nullptr;
  scripting::bind::LuaState lua;
  engine::ScopedLogCapture log;
};

TEST_F(LuaGameManagerTest, TheLocalListIsTrustedForContentAndTheDiskForPresenceAndSize) {
  SpaceContent local(kGame, "1");
  for (int i = 0; i < 10; ++i)
    local.Add("f" + std::to_string(i) + ".txt", "content " + std::to_string(i));
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Install(local);
  temp.Write("device/trq/Game1/f0.txt", "altered 0");  // same size, listed digest still matches
  fs::remove(SpaceFolder(kGame) / "f3.txt");
  temp.Write("device/trq/Game1/f5.txt", "a longer content 5");
  SpaceContent published(kGame, "2");
  for (int i = 0; i < 10; ++i)
    published.Add("f" + std::to_string(i) + ".txt",
                  i == 7 ? std::string("changed 7") : "content " + std::to_string(i));
  Publish(published);
  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 3,0,3", "msg 3,1,3", "msg 3,2,3", "msg 4,3,3",
                                   "ready Game1"));
  EXPECT_EQ(server.RequestCount(GameServerPath("f0.txt")), 0);
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "f0.txt"), "altered 0");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "f3.txt 本地文件不存在，需要更新"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "f5.txt 大小不同，需要更新"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "f7.txt MD5不同，需要更新"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                            "下载:" + server.base_url() + GameServerPath("f3.txt")));
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "f7.txt"), "changed 7");
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "Game1.txt"), published.ListText());
  EXPECT_FALSE(manager->startUp());
}

// The file on disk already has the published bytes, yet it is downloaded, because the local list
// is readable and does not name it. With an empty list, as in the next test, the digest on disk
// would have spared the request.
TEST_F(LuaGameManagerTest, AFileOnDiskThatTheLocalListLacksIsFetchedWithoutALogLine) {
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Install(SpaceContent(kGame, "1"));
  temp.Write("device/trq/Game1/extra.txt", "extra");
  Publish(SpaceContent(kGame, "2").Add("extra.txt", "extra"));
  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 3,0,1", "msg 4,1,1", "ready Game1"));
  EXPECT_FALSE(log->Contains("需要更新"));
}

TEST_F(LuaGameManagerTest, WithoutALocalListTheDiskIsCheckedByDigest) {
  // An empty local list: a space set aside as damaged, or a first install that was cut short.
  SpaceContent published(kGame, "2");
  published.Add("kept.txt", "kept").Add("damaged.txt", "intact").Add("missing.txt", "missing");
  published.WriteTo(SpaceFolder(kGame));
  temp.Write("device/trq/Game1/damaged.txt", "broken");
  fs::remove(SpaceFolder(kGame) / "missing.txt");
  temp.Write("device/trq/Game1/Game1.txt", "");
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Publish(published);
  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 3,0,2", "msg 3,1,2", "msg 4,2,2", "ready Game1"));
  EXPECT_EQ(server.RequestCount(GameServerPath("kept.txt")), 0);
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "damaged.txt"), "intact");
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "missing.txt"), "missing");
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "Game1.txt"), published.ListText());
}

// The local version 2 is above the server's 1.5, so nothing is fetched even though the content of
// a.txt differs. The closing status is still "4,1,1", and scripts receive it before the readiness
// call.
TEST_F(LuaGameManagerTest, ACurrentSpaceSendsTheStatusBeforeTheReadiness) {
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Install(SpaceContent(kGame, "2").Add("a.txt", "a"));
  Publish(SpaceContent(kGame, "1.5").Add("a.txt", "b"));
  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 4,1,1", "ready Game1"));
}

TEST_F(LuaGameManagerTest, AbortEndsTheRunAtTheNextFrameAndANewCheckStartsCleanly) {
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Install(SpaceContent(kGame, "1"));
  SpaceContent published(kGame, "2");
  published.Add("big.bin", std::string(400 * 1024, 'x')).Add("small.txt", "small");
  Publish(published);
  server.SetFault(GameServerPath("big.bin"), ContentServer::Fault::SlowBody, 1);
  server.SetSlowPace(1024, std::chrono::milliseconds(10));
  Check();
  ASSERT_TRUE(RunUntil([&] { return recorder.fractions.size() > 2; }));
  Lua("manager.Abort = true");
  EXPECT_TRUE(manager->Abort());
  Frame();
  EXPECT_FALSE(manager->Abort()) << "the run took the request at its next wait";
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 3,0,2"));
  EXPECT_TRUE(manager->startUp()) << "an aborted run stays marked as started";
  EXPECT_FALSE(fs::exists(SpaceFolder(kGame) / "big.bin"));
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "Game1.txt"), SpaceContent(kGame, "1").ListText());

  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 3,0,2", "msg 2", "msg 3,0,2", "msg 3,1,2",
                                   "msg 4,2,2", "ready Game1"));
  EXPECT_EQ(ReadFile(SpaceFolder(kGame) / "Game1.txt"), published.ListText());
}

// The messages are sent through the facade by hand, once before any run and once after a completed
// one. Neither reaches the scripts, since forwarding lasts only while the manager is marked as
// started.
TEST_F(LuaGameManagerTest, MessagesOutsideARunAreNotForwarded) {
  core::AppFacade::Instance().SendMessageCommand("UpdateMessage", std::vector<int32_t>{2});
  EXPECT_EQ(Events(), "");
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Install(SpaceContent(kGame, "2"));
  Publish(SpaceContent(kGame, "2"));
  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  const std::string after_run = Events();
  core::AppFacade::Instance().SendMessageCommand("UpdateMessage", std::vector<int32_t>{4, 1, 1});
  EXPECT_EQ(Events(), after_run);
}

// The name becomes the test's suffix, and the JSON value is placed under "files" in the served
// list.
struct BadList {
  const char* name;
  nlohmann::json files;
};

class BadListTest : public LuaGameManagerTest, public testing::WithParamInterface<BadList> {};

TEST_P(BadListTest, EndsTheRunWithStatusFiveBeforeAnyDownload) {
  fs::create_directories(SpaceFolder(kGame) / "lua");
  Install(SpaceContent(kGame, "1").Add("a.txt", "a"));
  temp.Write("server/Android/Game1/a.txt", "new");
  temp.Write("server/Android/Game1/Game1.txt",
             nlohmann::json{{"version", "2"}, {"files", GetParam().files}}.dump());
  Check();
  ASSERT_TRUE(RunUntilCalled("msg 5"));
  EXPECT_THAT(Calls(), ElementsAre("msg 2", "msg 5"));
  EXPECT_EQ(server.RequestCount(GameServerPath("a.txt")), 0);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "更新失败!>"));
}

// The last argument builds the test names; gtest accepts only letters, digits and underscores
// there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(
    Lists, BadListTest,
    testing::Values(BadList{"same_file_twice",
                            {{{"file", "b.txt"}, {"md5", "1"}, {"size", "1"}},
                             {{"file", "b.txt"}, {"md5", "2"}, {"size", "1"}}}},
                    BadList{"entry_without_size", {{{"file", "a.txt"}, {"md5", "1"}}}},
                    BadList{"entry_not_an_object",
                            {{{"file", "b.txt"}, {"md5", "1"}, {"size", "1"}}, "a.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LuaGameManagerTest, AFailedListFetchIsForwardedAndTheRunStaysStarted) {
  core::AppConst::WebUrl = "http://127.0.0.1:1";
  Check();
  ASSERT_TRUE(RunUntilCalled("msg 5"));
  EXPECT_TRUE(manager->startUp());
  core::AppFacade::Instance().SendMessageCommand("UpdateMessage", std::vector<int32_t>{3, 0, 1});
  EXPECT_TRUE(Has("msg 3,0,1"));
}

TEST_F(LuaGameManagerTest, UpdateOffInDebugModeReportsReadyAtOnce) {
  core::AppConst::UpdateMode = false;
  core::AppConst::DebugMode = true;
  Check();
  EXPECT_THAT(Calls(), ElementsAre("ready Game1"));
  EXPECT_FALSE(manager->startUp());
}

TEST_F(LuaGameManagerTest, ACallbackThatRaisesIsLoggedAndTheRunGoesOn) {
  // This table replaces the one from the fixture. The chunk cannot see the fixture's local note
  // function, so it appends to the global events itself.
  Lua(R"(
    manager:Initialize({
      UpdateMessage = function(data) error("broken callback") end,
      OnResourceInited = function(space) events[#events + 1] = "ready " .. space end,
    })
  )");
  fs::create_directories(SpaceFolder(kGame) / "lua");
  // Equal versions keep the run free of downloads, so the table needs no UpdateDownload entry.
  Install(SpaceContent(kGame, "2"));
  Publish(SpaceContent(kGame, "2"));
  Check();
  ASSERT_TRUE(RunUntilCalled("ready Game1"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "broken callback"));
}

}  // namespace
}  // namespace content_test
