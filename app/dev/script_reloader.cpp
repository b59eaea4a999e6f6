#include "app/dev/script_reloader.h"

#include <fstream>
#include <sstream>

#include "scripting/bind/lua_api.h"
#include "scripting/bind/state.h"
#include "scripting/lua_manager.h"

namespace app {
namespace {

// Pushes package.loaded[module] and returns its Lua type.
int PushLoaded(lua_State* L, const std::string& module) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_remove(L, -2);
  lua_getfield(L, -1, module.c_str());
  lua_remove(L, -2);
  return lua_type(L, -1);
}

// package.loaded[module] = the value on top (popped).
void SetLoaded(lua_State* L, const std::string& module) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushvalue(L, -3);
  lua_setfield(L, -2, module.c_str());
  lua_pop(L, 3);
}

}  // namespace

std::string ScriptReloader::Reload(const std::string& module, const std::filesystem::path& file) {
  auto* state = lua_.state();
  if (!state) return "the Lua host is closed";
  std::ifstream in(file, std::ios::binary);
  if (!in) return module + ".lua cannot be read";
  std::ostringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  lua_State* L = state->L();
  const int top = lua_gettop(L);
  const std::string chunk = "@" + module + ".lua";
  if (luaL_loadbuffer(L, source.data(), source.size(), chunk.c_str()) != 0) {
    std::string error = scripting::bind::LuaState::ErrorText(L);
    lua_settop(L, top);
    return error;
  }
  std::string error;
  if (PushLoaded(L, module) != LUA_TNIL) {
    // Required before: require it anew, keeping the old value should the new code fail.
    lua_pushnil(L);
    SetLoaded(L, module);
    lua_getglobal(L, "require");
    lua_pushstring(L, module.c_str());
    if (!scripting::bind::LuaState::ProtectedCall(L, 1, 0)) {
      error = scripting::bind::LuaState::ErrorText(L);
      lua_pop(L, 1);
      lua_pushvalue(L, top + 2);  // the old value
      SetLoaded(L, module);
    }
  } else {
    lua_pushvalue(L, top + 1);  // run the compiled file again
    if (!scripting::bind::LuaState::ProtectedCall(L, 0, 0))
      error = scripting::bind::LuaState::ErrorText(L);
  }
  lua_settop(L, top);
  return error;
}

std::string ScriptReloader::Tell(const std::string& kind, const std::string& name) {
  auto* state = lua_.state();
  if (!state) return {};
  try {
    state->CallByName("OnDevReload", {kind, name});
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace app
