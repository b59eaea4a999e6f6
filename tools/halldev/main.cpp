#include <iostream>
#include <string>
#include <vector>

#include "tools/halldev/command_line.h"
#include "tools/halldev/demo_command.h"
#include "tools/halldev/game_command.h"
#include "tools/halldev/update_command.h"

// halldev: the development servers. Each subcommand is one server; add new ones to the list.
int main(int argc, char** argv) {
  const std::vector<halldev::Subcommand> subcommands = {
      halldev::GameSubcommand(), halldev::UpdateSubcommand(), halldev::DemoSubcommand()};
  return halldev::RunSubcommands("halldev", subcommands, {argv + 1, argv + argc}, std::cout,
                                 std::cerr);
}
