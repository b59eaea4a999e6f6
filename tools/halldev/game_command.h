#pragma once

#include "tools/halldev/command_line.h"

namespace halldev {

// "halldev game SCRIPT [--port N] [--host H] [--profile PATH]": runs the game server until
// interrupted, printing every event on standard output.
Subcommand GameSubcommand();

}  // namespace halldev
