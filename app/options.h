#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/device.h"

namespace app {

// What the player was asked to do.
struct PlayerOptions {
  std::string data_folder;             // writable storage; the data path lies inside it
  std::string shipped_content_folder;  // content shipped with the application
  std::string update_server;           // base location of the update server
  engine::Platform platform = engine::Platform::Desktop;
  int frame_rate = 30;
  std::optional<long> frame_limit;
  std::optional<double> seconds_limit;
  std::string log_file;
  std::string lua_api_dir;  // when set: write the scripting reference there and exit
  bool real_time = false;
  bool help = false;
};

struct ParseResult {
  PlayerOptions options;
  std::string error;  // one line naming the wrong option; empty when parsing succeeded
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace app
