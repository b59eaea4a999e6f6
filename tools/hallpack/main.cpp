/*
 * Passes the arguments after the program name on and returns the status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/hallpack/hallpack.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return hallpack::Run(args, std::cout, std::cerr);
}
