#pragma once

#include <map>
#include <string>

namespace scripting {

// The scripting reference generated from the registered bindings themselves, so it cannot drift
// from what scripts see: a Markdown page and Lua annotation stubs for editors.
struct LuaApiDocs {
  std::string markdown;                      // scripting-api.md
  std::map<std::string, std::string> stubs;  // file name in lua-stubs/ -> content
};

LuaApiDocs GenerateLuaApi();
// Writes DIR/scripting-api.md and DIR/lua-stubs/*.lua; throws std::runtime_error on failure.
void WriteLuaApi(const std::string& dir);

}  // namespace scripting
