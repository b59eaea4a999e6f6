/*
 * Parses the command line, then prints the usage, writes the scripting reference or runs the
 * player, and turns the outcome into the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/player.h"
#include "scripting/api_docs.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const app::ParseResult parsed = app::ParseOptions(args);
  // Errors are tested first, so "--help --bogus" reports the unknown option and exits with 2.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "hallshell: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  if (!parsed.options.lua_api_dir.empty()) {
    try {
      scripting::WriteLuaApi(parsed.options.lua_api_dir);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hallshell: --lua-api: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  return app::RunPlayer(parsed.options);
}
