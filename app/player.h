#pragma once

#include "app/options.h"

namespace app {

// Sets up the engine from the options, builds the first scene and runs frames until the limit,
// a quit request or a stop signal. Returns the process exit code.
int RunPlayer(const PlayerOptions& options);

}  // namespace app
