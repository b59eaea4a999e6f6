#pragma once

#include "tools/halldev/command_line.h"

namespace halldev {

// "halldev update DIR [--port N] [--host H]": serves a hallpack server tree until interrupted,
// printing one line per request.
Subcommand UpdateSubcommand();

}  // namespace halldev
