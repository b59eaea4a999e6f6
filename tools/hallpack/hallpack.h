#pragma once

#include <ostream>
#include <span>
#include <string>

namespace hallpack {

// Runs the tool on the arguments that follow the program name: progress lines go to `out`,
// errors to `err` as one line starting with "hallpack: ". Returns the exit status: 0 when done,
// 1 when the content could not be packed, 2 for a wrong command line.
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace hallpack
