#include "app/player.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>

#include "app/dev/collapsing_log_sink.h"
#include "app/dev/dev_loop.h"
#include "app/first_scene.h"
#include "app/frame_output.h"
#include "app/input_script.h"
#include "app/test_scene.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/util.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/render/render_surface.h"
#include "engine/web/web_trust.h"
#include "engine/world.h"
#include "net/net_error.h"
#include "net/protocol_profile.h"
#include "platform/java/java_activity.h"
#include "platform/message_fifo.h"
#include "scripting/lua_manager.h"

namespace app {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) {
  g_stop = 1;
}

// The lobby came up when its "Main" and then its own script ran without an error.
bool LobbyScriptsRan() {
  auto& facade = core::AppFacade::Instance();
  const auto* lua = facade.GetManager<scripting::LuaManager>("LuaManager");
  const auto* game = facade.GetManager<core::GameManager>("GameManager");
  return lua && lua->main_ran() && game && game->lobby_script_ran();
}

}  // namespace

void ConfigurePlayer(const PlayerOptions& options) {
  auto& paths = engine::Paths::Get();
  if (!options.data_folder.empty()) {
    const std::string data = std::filesystem::absolute(options.data_folder).string();
    paths.set_data_folder(data);
    paths.set_persistent_folder(data);
    paths.set_shipped_content_folder(data + "/StreamingAssets");
  }
  if (!options.shipped_content_folder.empty()) {
    const std::string shipped = std::filesystem::absolute(options.shipped_content_folder).string();
    paths.set_shipped_content_folder(shipped);
    // On a phone the application data folder is the installed package itself, which holds the
    // shipped content under assets/.
    if (engine::Device::IsPhone(options.platform)) paths.set_data_folder(shipped);
  }
  engine::Device::Get().set_platform(options.platform);
  engine::Device::Get().set_target_frame_rate(options.frame_rate);
  // The headless player's screen is the one it would draw, so input at screen positions lands
  // on the same things with and without drawing.
  engine::Device::Get().set_screen_size(options.window_width, options.window_height);
  if (!options.update_server.empty()) core::AppConst::SetUpdateServer(options.update_server);
  engine::Prefs::Get().Open(paths.persistent_folder() + "/prefs.json");
  for (const std::string& file : options.ca_certificate_files)
    engine::WebTrust::AddCertificateAuthorities(file);
}

std::vector<DevSpace> StartDevelopmentRun(const PlayerOptions& options) {
  if (options.dev_spaces.empty()) return {};
  auto spaces = PrepareDevSpaces(options.dev_spaces, engine::Paths::Get().data_folder());
  core::AppConst::DebugMode = true;
  core::AppConst::UpdateMode = false;
  return spaces;
}

std::string LoadPlayerScene(const PlayerOptions& options, const std::vector<DevSpace>& dev) {
  std::string solo_space = options.test_scene;
  if (!dev.empty() &&
      std::none_of(dev.begin(), dev.end(), [](const DevSpace& s) { return s.name == "Lobby"; }))
    solo_space = dev.front().name;
  engine::World::Get().LoadScene(0, [solo_space, dev] {
    // The dev loop comes first, so that it sees the errors of the scripts' start.
    if (!dev.empty()) {
      try {
        DevLoop::Create(dev);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("--dev: scripts are not reloaded: ") + e.what());
      }
    }
    if (solo_space.empty())
      BuildFirstScene();
    else
      BuildTestScene(solo_space);
  });
  return solo_space;
}

bool StartAndroidHost(const PlayerOptions& options) {
  if (options.android_host.empty()) return true;
  try {
    platform::StartJavaHost(options.android_host);
  } catch (const platform::JavaStartError& e) {
    engine::Log::Error(std::string("--android-host: ") + e.what());
    return false;
  }
  engine::Log::Info("the host activity is " + options.android_host);
  return true;
}

int RunPlayer(const PlayerOptions& given) {
  PlayerOptions options = given;
  const bool dev = !options.dev_spaces.empty();
  // A development run keeps its links and settings apart from the user's own data.
  if (dev && options.data_folder.empty())
    options.data_folder =
        (std::filesystem::temp_directory_path() / ("hallshell-dev-" + std::to_string(getuid())))
            .string();
  std::shared_ptr<engine::LogSink> console = std::make_shared<engine::StderrSink>();
  // A script failing in every frame would bury everything else.
  if (dev) console = std::make_shared<CollapsingLogSink>(console);
  engine::Log::AddSink(console);
  if (!options.log_file.empty()) {
    try {
      engine::Log::AddSink(std::make_shared<engine::FileSink>(options.log_file));
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
      return 1;
    }
  }
  // The cipher values are checked before anything starts: a deployment that names a profile
  // the shell refuses must not come up and fail at its first connection.
  try {
    net::ProtocolProfile::SetActive(net::ProtocolProfile::FromEnvironment());
  } catch (const net::ProtocolProfileError& e) {
    engine::Log::Error(e.what());
    return 2;
  }
  try {
    ConfigurePlayer(options);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return 1;
  }
  std::vector<DevSpace> dev_spaces;
  try {
    dev_spaces = StartDevelopmentRun(options);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("--dev: ") + e.what());
    return 2;
  }
  std::unique_ptr<FrameOutput> output;
  if (options.draws()) {
    try {
      output = std::make_unique<FrameOutput>(options);
    } catch (const engine::RenderUnavailable& e) {
      engine::Log::Error(std::string("cannot draw: ") + e.what());
      return 2;
    }
  }
  if (!StartAndroidHost(options)) return 2;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  auto& world = engine::World::Get();
  // Where the spaces are kept and where the shipped content is read from, as the content flow
  // will use them (on a phone the second lies inside the package, not in the data folder).
  engine::Log::Info("hallshell starting: platform " + engine::PlatformName(options.platform) +
                    ", data path " + core::Util::DataPath() + ", shipped content " +
                    core::Util::AppContentPath() + ", update server " + core::AppConst::WebUrl);
  const std::string solo_space = LoadPlayerScene(options, dev_spaces);
  std::unique_ptr<platform::MessageFifo> messages;
  if (!options.messages_fifo.empty()) {
    try {
      messages = std::make_unique<platform::MessageFifo>(options.messages_fifo);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("--messages: ") + e.what());
      world.Shutdown();
      return 2;
    }
  }

  engine::Loop loop(world);
  // Frames, times and limits count from this run's start (the clock's zero in a fresh process).
  const auto& clock = world.clock();
  const int64_t first_frame = clock.frame_count();
  const double start_time = clock.time();
  auto frames_run = [&] { return clock.frame_count() - first_frame; };
  InputPlayback input(options.input_events);
  if (!input.finished())
    loop.set_before_frame([&](double frame_time) { input.DeliverDue(frame_time - start_time); });
  if (output)
    loop.set_render([&] {
      if (!output->DrawFrame(frames_run())) g_stop = 1;
    });
  const double frame_seconds = 1.0 / options.frame_rate;
  auto within_limits = [&] {
    if (g_stop) return false;
    if (options.frame_limit && frames_run() >= *options.frame_limit) return false;
    if (options.seconds_limit && clock.time() - start_time + 1e-9 >= *options.seconds_limit)
      return false;
    return true;
  };
  if (options.real_time) {
    loop.RunRealTime([] { return engine::Device::Get().target_frame_rate(); }, within_limits);
  } else {
    while (!world.quit_requested() && within_limits()) loop.Step(frame_seconds);
  }
  engine::Log::Info("hallshell stopping after " + std::to_string(frames_run()) + " frames");
  // A run with a limit is a check that the hall comes up: it fails when the lobby's scripts
  // never started (no network, an update server that is down, a data folder it cannot write).
  const bool limited = options.frame_limit || options.seconds_limit;
  // A test scene runs one space without the hall: it counts as started once its start ran.
  const bool started = solo_space.empty() ? LobbyScriptsRan() : core::GameManager::initialize;
  const bool screenshot_written = !output || output->Finish();
  messages.reset();  // no more messages once the scene goes
  world.Shutdown();
  output.reset();
  if (!screenshot_written) return 1;
  if (limited && !started && !g_stop) {
    engine::Log::Error("the lobby did not start within the run limit");
    return 1;
  }
  return 0;
}

}  // namespace app
