#pragma once

#include <filesystem>
#include <string>

namespace scripting {
class LuaManager;
}

namespace app {

// Runs a changed script again in the running Lua state. A module that was required is required
// anew (its old value stays when the new code fails); any other file is run again. The new text
// is compiled first, so a script that does not compile changes nothing and keeps the old code
// running. The global function "OnDevReload" (when the scripts define one) is then called with
// "script" and the module's name, so the scripts decide what to rebuild.
class ScriptReloader {
 public:
  explicit ScriptReloader(scripting::LuaManager& lua) : lua_(lua) {}

  // `module` is the script's path below lua/ without ".lua" ("Lobby/LoginNet"). Returns the
  // error text ("Lobby/LoginNet.lua:3: ...") when it failed, empty when it ran.
  std::string Reload(const std::string& module, const std::filesystem::path& file);
  // Calls "OnDevReload"(kind, name); returns the error text when the hook failed.
  std::string Tell(const std::string& kind, const std::string& name);

 private:
  scripting::LuaManager& lua_;
};

}  // namespace app
