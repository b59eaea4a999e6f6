#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/input_script.h"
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
  std::string lua_api_dir;    // when set: write the scripting reference there and exit
  std::string android_host;   // CLASSPATH:CLASS of a Java host activity (with --platform android)
  std::string messages_fifo;  // a FIFO whose lines "Method text" become native messages
  std::string test_scene;     // when set: the developer test scene of this game space
  // When set: a development run of these spaces straight from their source folders.
  std::vector<std::string> dev_spaces;
  std::vector<std::string> ca_certificate_files;  // authorities trusted besides the system's
  // Input played as if it came from the player (--input FILE), read when the options are.
  std::string input_file;
  std::vector<TimedInput> input_events;
  bool real_time = false;
  bool help = false;
  // Drawing: a desktop window (of window_width x window_height points), and screenshots of the
  // last frame and of every N-th frame. Without any of them nothing is drawn.
  bool window = false;
  int window_width = 540;
  int window_height = 960;
  std::string screenshot_file;
  std::string screenshots_dir;
  int screenshot_every = 1;
  bool draws() const { return window || !screenshot_file.empty() || !screenshots_dir.empty(); }
};

struct ParseResult {
  PlayerOptions options;
  std::string error;  // one line naming the wrong option; empty when parsing succeeded
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace app
