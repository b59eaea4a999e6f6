#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

  void Pack(const std::string& version, std::vector<std::string> trees) {
    std::vector<std::string> args = {
        temp.str() + "/src/Lobby", "--version", version, "--quiet", "--platform", "Android"};
    args.insert(args.end(), trees.begin(), trees.end());
    std::ostringstream out, err;
    ASSERT_EQ(hallpack::Run(args, out, err), 0) << err.str();
  }

  // Steps frames, `pause` of wall-clock time apart, until the lobby's scripts were asked to
  // start or the time is up.
  bool RunUntilStarted(std::chrono::milliseconds pause, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!GameManager::initialize) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(pause);
    }
    return true;
  }

  testing_support::TempDir temp;
  ContentServer server;
  MessageRecorder recorder;
  engine::Loop loop{engine::World::Get()};
  engine::ScopedLogCapture log;
};

TEST_F(LobbyStartTest, TheFirstStartExtractsUpdatesAndStartsTheLobbyWhenTheVideoEnds) {
  app::BuildFirstScene();
  ASSERT_TRUE(RunUntilStarted(std::chrono::milliseconds(0)));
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
  const auto started = std::chrono::steady_clock::now();
  const double clock_started = engine::World::Get().clock().time();
  // Frames 30 ms apart: the three-second video ends long after the local content is ready.
  ASSERT_TRUE(RunUntilStarted(std::chrono::milliseconds(30)));
  EXPECT_GE(engine::World::Get().clock().time() - clock_started, 3.0);
  EXPECT_EQ(recorder.statuses.back().substr(0, 2), "4,");
  EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(LobbyStartTest, AFailedUpdateLeavesTheApplicationOnItsLoadingScreen) {
  server.SetFault("/Android/Lobby/Lobby.txt", ContentServer::Fault::ServerError);
  app::BuildFirstScene();
  EXPECT_FALSE(RunUntilStarted(std::chrono::milliseconds(0), 3));
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_TRUE(GameManager::flag) << "only the video's half of the rendezvous arrived";
}

}  // namespace
}  // namespace content_test
