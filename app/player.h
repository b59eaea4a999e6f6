#pragma once

#include "app/options.h"

namespace app {

// Points the engine's folders, device, settings, store and trusted authorities at what the
// options say. Throws std::runtime_error for an authorities file it cannot read.
void ConfigurePlayer(const PlayerOptions& options);

// Starts the Java host activity that --android-host names; false (with the error logged) when
// it cannot start.
bool StartAndroidHost(const PlayerOptions& options);

// Configures the player, builds the first scene and runs frames until the limit, a quit
// request or a stop signal. Returns the process exit code: 1 when a run with a frame or time
// limit ended before the lobby's "Main" and its own script (Lobby/Lobby) had run, 2 when the
// protocol profile named by the environment is refused (nothing starts then) or when the Java
// host or the message FIFO cannot start, else 0.
int RunPlayer(const PlayerOptions& options);

}  // namespace app
