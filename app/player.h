#pragma once

#include <string>
#include <vector>

#include "app/dev/dev_spaces.h"
#include "app/options.h"
#include "core/app_const.h"
#include "core/game_manager.h"
#include "engine/device.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "net/net_simulator.h"
#include "platform/cross_platform.h"

namespace app {

// Points the engine's folders, device, settings, store and trusted authorities at what the
// options say. Throws std::runtime_error for an authorities file it cannot read.
void ConfigurePlayer(const PlayerOptions& options);

// With --dev: lays the data folder out for the spaces' source folders and switches the shell's
// development layout on (DebugMode, no update). Nothing without it. Throws std::runtime_error
// naming a folder that is not a space.
std::vector<DevSpace> StartDevelopmentRun(const PlayerOptions& options);

// Loads the scene the player runs: the hall, or one game space alone (--test-scene, or a
// development run without a Lobby); with development spaces also the dev loop that reloads
// their changes and shows script errors. Returns the space run alone, empty for the hall.
std::string LoadPlayerScene(const PlayerOptions& options, const std::vector<DevSpace>& dev);

// Starts the Java host activity that --android-host names; false (with the error logged) when
// it cannot start.
bool StartAndroidHost(const PlayerOptions& options);

// Configures the player, builds the first scene and runs frames until the limit, a quit
// request or a stop signal. Returns the process exit code: 1 when a run with a frame or time
// limit ended before the lobby's "Main" and its own script (Lobby/Lobby) had run, 2 when the
// protocol profile named by the environment is refused (nothing starts then) or when the Java
// host, the message FIFO or a development run (--dev with a folder that is not a space) cannot
// start, else 0.
int RunPlayer(const PlayerOptions& options);

// What configuring and running the player changes in the process, given back when the object
// goes: the folders, the device, the store, AppConst, the start-up state, the space under test
// and the platform implementation. A process that runs the player more than once (a test) holds
// one around each run.
struct ScopedPlayerRun {
  engine::ScopedPaths paths;
  engine::ScopedDevice device;
  engine::ScopedPrefs prefs;
  core::ScopedAppConst app_const;
  core::ScopedStartUp start_up;
  net::ScopedTestScene test_scene;
  platform::ScopedCrossPlatform platform;
};

}  // namespace app
