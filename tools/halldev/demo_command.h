#pragma once

#include "tools/halldev/command_line.h"

namespace halldev {

// "halldev demo TREE SCRIPT [--host H] [--tls DIR]": the update server on TREE and the game server
// on SCRIPT together, on free ports; the remote configuration names the game server as its
// "loader".
Subcommand DemoSubcommand();

}  // namespace halldev
