#include "app/options.h"

#include <charconv>
#include <functional>
#include <map>

namespace app {
namespace {

// Succeeds only when the whole text is one number, so "30fps" is refused. The sign is not checked
// here; callers that need a positive value test for it themselves.
template <class Number>
bool ParseNumber(const std::string& text, Number& out) {
  if constexpr (std::is_floating_point_v<Number>) {
    try {
      size_t used = 0;
      // std::stod throws for text that is no number and for values out of range; the catch turns
      // both into a plain false.
      out = static_cast<Number>(std::stod(text, &used));
      return used == text.size();
    } catch (...) {
      return false;
    }
  } else {
    // For "12ab" from_chars stores 12 and stops at the "a": the result is false, but out has
    // already changed.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
  }
}

// "540x960": two positive whole numbers.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // Parsed into locals so that a failed attempt leaves the caller's width and height alone.
  // "540x960" splits at index 3 into 540 and 960; "540x960x2" fails because "960x2" is not a
  // number.
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseNumber(text.substr(0, x), w) ||
      !ParseNumber(text.substr(x + 1), h) || w <= 0 || h <= 0)
    return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

std::string UsageText() {
  return R"(usage: hallshell [options]
  --data DIR          writable storage; the game spaces live in DIR/trq/ (default: the user's data folder)
  --shipped PATH      the content shipped with the application: on desktop the folder holding
                      its spaces (hallpack --shipped; default: DATA/StreamingAssets), on android
                      the package file (hallpack --package), on ios the application folder,
                      whose Raw/ holds the spaces
  --server URL        base location of the update server (default: http://127.0.0.1:8765)
  --platform NAME     platform to simulate: desktop, android or ios (default: desktop)
  --android-host CLASSPATH:CLASS
                      with --platform android: start a Java virtual machine and use an instance
                      of CLASS as the host activity (default: a stand-in that logs each call)
  --messages FIFO     read lines "Method text" from FIFO (made when missing) and deliver each
                      as a native message to GameManager
  --fps N             frame rate of the player (default: 30)
  --frames N          stop after N frames
  --seconds S         stop after S seconds of frame time
  --realtime          pace frames in real time instead of stepping them as fast as possible
  --log FILE          also write the log to FILE
  --test-scene SPACE  run the game space SPACE alone, without the hall and without servers: its
                      scripts from DATA/SPACE/lua, the network simulator with
                      DATA/Art/SPACE/Config/SPACESimulatorData.lua
  --dev DIR...        a development run: the spaces straight from their source folders (the
                      folders hallpack packs), no update server; a changed script is run again
                      and "OnDevReload" called, script errors are shown on screen; the hall
                      when a Lobby is among them, else the first space as with --test-scene
  --ca-certificates FILE
                      also trust the certificate authorities in the PEM FILE for https (the
                      system's stay trusted; repeatable)
  --lua-api DIR       write the scripting reference (DIR/scripting-api.md, DIR/lua-stubs/) and exit
  --window [WxH]      draw in a desktop window of W x H points (default: 540x960); implies --realtime
  --screenshot FILE   write the last frame drawn as a PNG image (offscreen unless --window)
  --screenshots DIR   write every N-th frame as DIR/frame-NNNNNN.png (see --every)
  --every N           with --screenshots: the frame interval (default: 1)
  --input FILE        play the JSON list of timed pointer, key and text events in FILE as the
                      player's own input (see docs/input-files.md)
  --help              show this text
)";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  PlayerOptions& o = result.options;
  using Setter = std::function<std::string(const std::string&)>;  // returns an error or ""
  const std::map<std::string, Setter> with_value = {
      {"--data",
       [&](const std::string& v) {
         o.data_folder = v;
         return std::string();
       }},
      {"--shipped",
       [&](const std::string& v) {
         o.shipped_content_folder = v;
         return std::string();
       }},
      {"--server",
       [&](const std::string& v) {
         o.update_server = v;
         return std::string();
       }},
      {"--log",
       [&](const std::string& v) {
         o.log_file = v;
         return std::string();
       }},
      {"--android-host",
       [&](const std::string& v) {
         o.android_host = v;
         return std::string();
       }},
      {"--messages",
       [&](const std::string& v) {
         o.messages_fifo = v;
         return std::string();
       }},
      {"--test-scene",
       [&](const std::string& v) {
         o.test_scene = v;
         return std::string();
       }},
      {"--ca-certificates",
       [&](const std::string& v) {
         o.ca_certificate_files.push_back(v);
         return std::string();
       }},
      {"--lua-api",
       [&](const std::string& v) {
         o.lua_api_dir = v;
         return std::string();
       }},
      {"--platform",
       [&](const std::string& v) {
         auto platform = engine::ParsePlatform(v);
         if (!platform || *platform == engine::Platform::Editor)
           return "--platform: unknown platform \"" + v + "\" (use desktop, android or ios)";
         o.platform = *platform;
         return std::string();
       }},
      {"--fps",
       [&](const std::string& v) {
         if (!ParseNumber(v, o.frame_rate) || o.frame_rate <= 0)
           return "--fps: \"" + v + "\" is not a positive whole number";
         return std::string();
       }},
      {"--frames",
       [&](const std::string& v) {
         long frames = 0;
         if (!ParseNumber(v, frames) || frames <= 0)
           return "--frames: \"" + v + "\" is not a positive whole number";
         o.frame_limit = frames;
         return std::string();
       }},
      {"--screenshot",
       [&](const std::string& v) {
         o.screenshot_file = v;
         return std::string();
       }},
      {"--screenshots",
       [&](const std::string& v) {
         o.screenshots_dir = v;
         return std::string();
       }},
      {"--every",
       [&](const std::string& v) {
         if (!ParseNumber(v, o.screenshot_every) || o.screenshot_every <= 0)
           return "--every: \"" + v + "\" is not a positive whole number";
         return std::string();
       }},
      {"--input",
       [&](const std::string& v) {
         try {
           o.input_events = LoadInputScript(v);
         } catch (const InputScriptError& e) {
           return std::string("--input: ") + e.what();
         }
         o.input_file = v;
         return std::string();
       }},
      {"--seconds",
       [&](const std::string& v) {
         double seconds = 0;
         if (!ParseNumber(v, seconds) || !(seconds > 0))
           return "--seconds: \"" + v + "\" is not a positive number";
         o.seconds_limit = seconds;
         return std::string();
       }},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--dev") {
      // One or more source folders, up to the next option.
      while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        if (args[i + 1].empty()) {
          result.error = "--dev: empty folder name";
          return result;
        }
        o.dev_spaces.push_back(args[++i]);
      }
      if (o.dev_spaces.empty()) {
        result.error = "--dev: needs the source folder of at least one space";
        return result;
      }
    } else if (arg == "--realtime") {
      o.real_time = true;
    } else if (arg == "--window") {
      o.window = true;
      o.real_time = true;
      // The size is optional: taken when the next argument reads WxH.
      if (i + 1 < args.size() && ParseSize(args[i + 1], o.window_width, o.window_height)) ++i;
    } else if (auto it = with_value.find(arg); it != with_value.end()) {
      if (i + 1 >= args.size()) {
        result.error = arg + ": missing value";
        return result;
      }
      // An empty value is a mistake (an unset shell variable, say), never a request for the
      // default.
      if (args[i + 1].empty()) {
        result.error = arg + ": empty value";
        return result;
      }
      result.error = it->second(args[++i]);
      if (!result.error.empty()) return result;
    } else {
      result.error = "unknown option \"" + arg + "\" (see --help)";
      return result;
    }
  }
  if (o.screenshot_every != 1 && o.screenshots_dir.empty())
    result.error = "--every: needs --screenshots DIR";
  if (!o.dev_spaces.empty() && (!o.test_scene.empty() || !o.update_server.empty()))
    result.error =
        "--dev: runs without servers and takes its spaces from their folders; leave "
        "out --server and --test-scene";
  if (!o.android_host.empty() && o.platform != engine::Platform::Android)
    result.error = "--android-host: needs --platform android";
  return result;
}

}  // namespace app
