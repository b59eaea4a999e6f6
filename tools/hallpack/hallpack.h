#pragma once

#include <ostream>
#include <span>
#include <string>

namespace hallpack {

// Runs the tool on the arguments that follow the program name: progress lines go to `out`,
// errors to `err`, one line each starting with "hallpack: ". Returns the exit status: 0 when
// done (or, with --check, when nothing is wrong), 1 when anything in the source is wrong or the
// content could not be written, 2 for a wrong command line.
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace hallpack
