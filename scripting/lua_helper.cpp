/*
 * Static services for scripts: reaching a manager, handing bytes or text to a function, and
 * finding a class table. Both calling methods pass their function through Live first, so an empty
 * or dead one is not called.
 */
#include "scripting/lua_helper.h"

#include "core/facade.h"
#include "engine/log.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/registry.h"
#include "scripting/bind/state.h"

namespace scripting {
namespace {

bool Live(const std::shared_ptr<core::ScriptFunction>& func) {
  if (!func) return false;
  // A ScriptFunction that is not a LuaFunction has no such state to ask for, so it counts as live.
  auto* lua = dynamic_cast<bind::LuaFunction*>(func.get());
  return !lua || lua->alive();
}

}  // namespace

engine::Component* LuaHelper::Manager(const std::string& name) {
  return core::AppFacade::Instance().GetManager<engine::Component>(name);
}

void LuaHelper::OnCallLuaFunc(const bind::ByteArray& data,
                              const std::shared_ptr<core::ScriptFunction>& func) {
  if (!Live(func)) {
    engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(data.Length()));
    return;
  }
  std::any bytes = bind::ByteString{std::string(data.bytes().begin(), data.bytes().end())};
  func->Call({bytes});
}

void LuaHelper::OnJsonCallFunc(const std::string& data,
                               const std::shared_ptr<core::ScriptFunction>& func) {
  engine::Log::Warning("OnJsonCallback data:>>" + data + " lenght:>>" +
                       std::to_string(data.size()));
  if (Live(func)) func->Call({data});
}

int LuaHelper::GetType(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const bind::ClassInfo* cls = bind::Registry::Global().FindByLuaName(name);
  // Whatever PushByName left above the argument is dropped before nil is pushed, so the one result
  // is either the class table or nil.
  if (!cls || bind::LuaState::PushByName(L, cls->lua_name()) != LUA_TTABLE) {
    lua_settop(L, 1);
    lua_pushnil(L);
  }
  return 1;
}

}  // namespace scripting
