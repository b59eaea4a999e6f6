// The developer test scene runs the demo's card game alone: its scripts start, the network
// simulator hands them the recorded commands, and no server is involved.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "app/player.h"
#include "engine/log.h"

namespace {

TEST(TestSceneTest, TheDemoGameSpaceRunsOnTheSimulatorsRecordedCommands) {
  app::PlayerOptions options;
  options.data_folder = (std::filesystem::path(HALLSHELL_SOURCE_DIR) / "demo").string();
  options.test_scene = "Poker";
  options.update_server = "http://127.0.0.1:9";  // nothing answers there; nothing must ask
  options.frame_limit = 5;
  engine::ScopedLogCapture log;
  EXPECT_EQ(app::RunPlayer(options), 0);
  EXPECT_TRUE(log->Contains("Poker: the card game's scripts are running"));
  EXPECT_TRUE(log->Contains("NetSimulator Awake NetSimulator"));
  EXPECT_TRUE(log->Contains("NetSimulator: 2 recorded commands"));
  EXPECT_TRUE(log->Contains("Poker: seated at table 7 as banker"));
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, ""));
}

}  // namespace
