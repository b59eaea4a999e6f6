#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/first_scene.h"
#include "content/update_settings.h"
#include "core/app_const.h"
#include "core/game_manager.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "tests/content/content_fixture.h"
#include "tests/support/content_server.h"
#include "tests/support/temp_dir.h"
#include "tools/hallpack/hallpack.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using core::GameManager;
using testing::ElementsAre;
using testing_support::ContentServer;
using testing_support::ReadFile;

// The application from its first scene: the remote configuration, the lobby's extraction from
// the shipped content, its update from the server, the manifest and the start rendezvous,
// with content made by hallpack.
class LobbyStartTest : public testing::Test {
 protected:
  core::ScopedAppConst app_const;
  content::ScopedUpdateSettings update_settings;
  engine::ScopedPaths paths;
  engine::ScopedDevice device;
  core::ScopedStartUp start_up;

  LobbyStartTest() : server(temp.path() / "server") {
    engine::Paths::Get().set_persistent_folder(temp.str() + "/device");
    engine::Paths::Get().set_data_folder(temp.str() + "/app");
    engine::Paths::Get().set_shipped_content_folder(temp.str() + "/shipped");
    engine::Device::Get().set_reachability_override(engine::Reachability::LocalArea);
    content::UpdateSettings::stall_timeout_seconds = 2;
    core::AppConst::InitUrl = server.base_url() + "/AppInit.txt";
    temp.Write("server/AppInit.txt",
               R"({"openUpdateAndroid":"1","webUrl":")" + server.base_url() + R"(","loader":"L"})");
    temp.Write("src/Lobby/lua/Main.lua", "function Main() end\n");
    temp.Write("src/Lobby/lua/Lobby.lua", "GameInstance = { Initialize = function() end }\n");
    Pack("1.0", {"--shipped", temp.str() + "/shipped", "--server", temp.str() + "/server"});
    temp.Write("src/Lobby/lua/Lobby.lua", "GameInstance = { Initialize = function() end } -- 2\n");
    Pack("1.1", {"--server", temp.str() + "/server"});
  }
  // The application goes with the test.
  ~LobbyStartTest() override { engine::World::Get().Shutdown(); }

  // Runs the packer inside the test process and shows its error output on failure. An ASSERT
  // leaves only this helper, not the constructor that called it.
  void Pack(const std::string& version, std::vector<std::string> trees) {
    std::vector<std::string> args = {
        temp.str() + "/src/Lobby", "--version", version, "--quiet", "--platform", "Android"};
    args.insert(args.end(), trees.begin(), trees.end());
    std::ostringstream out, err;
    ASSERT_EQ(hallpack::Run(args, out, err), 0) << err.str();
  }

  // Steps frames, `pause` of wall-clock time apart, until `done` holds or half a minute is up.
  bool StepUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(pause);
    }
    return true;
  }
  // Until the lobby's scripts were asked to start.
  bool RunUntilStarted() {
    return StepUntil([] { return GameManager::initialize; });
  }
  // Frame time since the test began (the world's clock runs on across the tests of a process).
  double FrameTime() const { return engine::World::Get().clock().time() - clock_started; }

  testing_support::TempDir temp;
  ContentServer server;
  MessageRecorder recorder;
  engine::Loop loop{engine::World::Get()};
  engine::ScopedLogCapture log;
  const double clock_started = engine::World::Get().clock().time();
};

TEST_F(LobbyStartTest, TheFirstStartExtractsUpdatesAndStartsTheLobbyWhenTheVideoEnds) {
  app::BuildFirstScene();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(core::AppConst::Loader, "L");
  ASSERT_FALSE(recorder.statuses.empty());
  EXPECT_EQ(recorder.statuses.front().substr(0, 4), "1,0,") << "the shipped content came first";
  EXPECT_THAT(recorder.statuses, testing::Contains("2"));
  EXPECT_EQ(recorder.statuses.back().substr(0, 2), "4,");
  EXPECT_EQ(ReadFile(temp.path() / "device/trq/Lobby/Lobby.txt"),
            ReadFile(temp.path() / "server/Android/Lobby/Lobby.txt"));
  EXPECT_EQ(server.RequestCount("/AppInit.txt"), 1);
}

TEST_F(LobbyStartTest, ContentReadyBeforeTheVideoEndsWaitsForTheVideo) {
  app::BuildFirstScene();
  // Frames 30 ms apart, as on a phone: the local content is ready long before the three-second
  // video ends.
  ASSERT_TRUE(StepUntil([&] { return recorder.Ended(); }, std::chrono::milliseconds(30)));
  EXPECT_EQ(recorder.statuses.back().substr(0, 2), "4,");
  ASSERT_LT(FrameTime(), 3.0) << "the content was not ready before the video ended";
  EXPECT_FALSE(GameManager::initialize) << "the lobby starts before its video ended";
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_GE(FrameTime(), 3.0);
}

TEST_F(LobbyStartTest, AFailedUpdateLeavesTheApplicationOnItsLoadingScreen) {
  server.SetFault("/Android/Lobby/Lobby.txt", ContentServer::Fault::ServerError);
  app::BuildFirstScene();
  ASSERT_TRUE(StepUntil([&] { return recorder.Ended(); }));
  EXPECT_EQ(recorder.statuses.back(), "5");
  // A second past the end of the video, whose half of the rendezvous is the only one to arrive.
  StepUntil([&] { return FrameTime() >= 4.0; });
  EXPECT_FALSE(GameManager::initialize);
  EXPECT_TRUE(GameManager::flag) << "only the video's half of the rendezvous arrived";
}

}  // namespace
}  // namespace content_test
