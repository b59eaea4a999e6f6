#pragma once

#include <string>

#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/bind/state.h"

namespace testing_support {

// Runs a chunk in the state; a Lua error fails with its message (LuaState::Run throws).
inline void RunLua(scripting::bind::LuaState& state, const std::string& code) {
  state.Run(code, "test");
}

// The error text of running `code`, or "" when it succeeded.
inline std::string LuaErrorOf(scripting::bind::LuaState& state, const std::string& code) {
  try {
    RunLua(state, code);
  } catch (const scripting::bind::ScriptError& e) {
    return e.what();
  }
  return "";
}

// The value of a Lua expression, converted as the bindings convert it.
template <class T>
T EvalLua(scripting::bind::LuaState& state, const std::string& expression) {
  RunLua(state, "__result = " + expression);
  lua_State* L = state.L();
  lua_getglobal(L, "__result");
  T value = scripting::bind::Stack<T>::Get(L, -1);
  lua_pop(L, 1);
  return value;
}

}  // namespace testing_support
