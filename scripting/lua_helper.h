#pragma once

#include <memory>
#include <string>

#include "core/script_host.h"
#include "engine/component.h"
#include "scripting/bind/byte_array.h"

struct lua_State;

namespace scripting {

// The scripts' static helper library LuaHelper: the managers by registry name, the class table
// of a bound type, and two ways to hand data to a Lua function.
class LuaHelper {
 public:
  // The manager registered under `name`, or nullptr.
  static engine::Component* Manager(const std::string& name);
  // Calls `func` with the bytes (as a Lua string) when it is a live function; otherwise a
  // warning "OnCallLuaFunc length:>>" with the byte count.
  static void OnCallLuaFunc(const bind::ByteArray& data,
                            const std::shared_ptr<core::ScriptFunction>& func);
  // Logs "OnJsonCallback data:>>" + data + " lenght:>>" + its length, then calls `func` with
  // the text when it is a live function.
  static void OnJsonCallFunc(const std::string& data,
                             const std::shared_ptr<core::ScriptFunction>& func);
  // GetType(classname): the class table of the bound class of that Lua name, or nil.
  static int GetType(lua_State* L);
};

}  // namespace scripting
