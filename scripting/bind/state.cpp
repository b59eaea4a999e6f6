/*
 * Opens a Lua state, finds the owning object again from a bare lua_State*, and runs script code so
 * that Lua errors reach C++ as exceptions. The constructor stores the traceback handler and a
 * pointer to the object in the registry; From reads the pointer, and ProtectedCall needs it to
 * fetch the handler. The static helpers leave a result or the error text on the stack, while Run
 * and CallByName turn that text into a ScriptError and restore the stack top first.
 */
#include "scripting/bind/state.h"

#include <atomic>

#include "scripting/bind/lua_api.h"
#include "scripting/bind/registry.h"
#include "scripting/bind/stack.h"

namespace scripting::bind {
namespace {

// Only its address is used, as a registry key that no other code can pick by accident.
char state_key;

// The message handler of every protected call: the error's text and the stack traceback.
int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  // Null for anything but strings and numbers: error({}) without __tostring reads "(error object
  // is a table value)".
  if (!message) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
      message = lua_tostring(L, -1);
    } else {
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

}  // namespace

StateAnchor::StateAnchor(lua_State* L, int traceback_ref)
    : L_(L), traceback_ref_(traceback_ref), thread_(std::this_thread::get_id()) {
  // Atomic because states may be opened on several threads.
  static std::atomic<std::uint64_t> next_serial{1};
  serial_ = next_serial++;
}

std::string LuaState::ErrorText(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  return text ? text : "(error without a message)";
}

LuaState::LuaState() : L_(luaL_newstate()) {
  if (!L_) throw std::runtime_error("cannot create a Lua state: out of memory");
  luaL_openlibs(L_);
  lua_pushcfunction(L_, Traceback);
  anchor_ = std::make_shared<StateAnchor>(L_, luaL_ref(L_, LUA_REGISTRYINDEX));
  lua_pushlightuserdata(L_, &state_key);
  lua_pushlightuserdata(L_, this);
  lua_rawset(L_, LUA_REGISTRYINDEX);
}

LuaState::~LuaState() {
  Close();
}

void LuaState::Close() {
  if (!L_) return;
  lua_State* L = L_;
  // Cleared first so that a second Close, such as the destructor's, does nothing. The anchor
  // follows before lua_close, whose finalizers may drop references that must already see a null
  // state.
  L_ = nullptr;
  anchor_->Closed();
  lua_close(L);
}

LuaState* LuaState::From(lua_State* L) {
  lua_pushlightuserdata(L, &state_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return state;
}

std::shared_ptr<StateAnchor> LuaState::AnchorOf(lua_State* L) {
  LuaState* state = From(L);
  return state ? state->anchor_ : nullptr;
}

void LuaState::InstallBindings() {
  Registry::Global().Install(L_);
}

// LuaState::CallWithHandler is defined in ref.cpp, next to the per-frame calls that inline it.

bool LuaState::ProtectedCall(lua_State* L, int nargs, int nresults) {
  // The function's slot: with 5 values and nargs 2 it is 3. The handler is inserted there, moving
  // the function to 4, and its removal lets the results or error text start at 3.
  const int handler = lua_gettop(L) - nargs;
  LuaState* state = From(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, state->anchor_->traceback_ref());
  lua_insert(L, handler);
  const bool ok = CallWithHandler(L, nargs, nresults, handler);
  lua_remove(L, handler);
  return ok;
}

bool LuaState::GetField(lua_State* L, int index, std::string_view key) {
  lua_pushvalue(L, index);
  const int base = lua_gettop(L);  // the table being searched
  for (int depth = 0; depth < kMaxIndexChain; ++depth) {
    if (!lua_istable(L, base)) break;
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, base);
    // Ends on a value, or on nil without a metatable, in which case lua_getmetatable pushes
    // nothing.
    if (!lua_isnil(L, -1) || !lua_getmetatable(L, base)) {
      lua_replace(L, base);
      lua_settop(L, base);
      return true;
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);  // base, nil, metatable, handler
    if (lua_isfunction(L, -1)) {
      lua_pushvalue(L, base);
      lua_pushlstring(L, key.data(), key.size());
      const bool ok = ProtectedCall(L, 2, 1);  // base, nil, metatable, result or error
      lua_replace(L, base);
      lua_settop(L, base);
      return ok;
    }
    lua_replace(L, base);  // search the handler next (a table, or anything else: nil)
    lua_settop(L, base);
  }
  // Reached for a non-table, or after kMaxIndexChain steps, so a cyclic __index chain ends as nil.
  lua_settop(L, base - 1);
  lua_pushnil(L);
  return true;
}

int LuaState::PushByName(lua_State* L, std::string_view name) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    // "Game.Update" gives "Game", then "Update"; at the last part dot is npos and substr stops at
    // the end.
    const std::string_view part = name.substr(start, dot - start);
    const bool ok = GetField(L, -1, part);
    lua_remove(L, -2);
    if (!ok) return -1;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return lua_type(L, -1);
}

void LuaState::Run(std::string_view code, const std::string& chunk_name) {
  if (!L_) throw ScriptError("the Lua state is closed");
  const int top = lua_gettop(L_);
  if (luaL_loadbuffer(L_, code.data(), code.size(), ("@" + chunk_name).c_str()) != 0) {
    // Copied before lua_settop, since Lua may collect the string once it leaves the stack.
    std::string message = ErrorText(L_);
    lua_settop(L_, top);
    throw ScriptError(message);
  }
  if (!ProtectedCall(L_, 0, 0)) {
    std::string message = ErrorText(L_);
    lua_settop(L_, top);
    throw ScriptError(message);
  }
  lua_settop(L_, top);
}

std::optional<core::ScriptValues> LuaState::CallByName(std::string_view name,
                                                       const core::ScriptValues& args) {
  if (!L_) return std::nullopt;
  const int top = lua_gettop(L_);
  const int type = PushByName(L_, name);
  if (type < 0) {
    std::string message = ErrorText(L_);
    lua_settop(L_, top);
    throw ScriptError(message);
  }
  // A table with __call is no function here and gives nullopt too.
  if (type != LUA_TFUNCTION) {
    lua_settop(L_, top);
    return std::nullopt;
  }
  lua_checkstack(L_, static_cast<int>(args.size()) + 2);
  for (const auto& arg : args) PushScriptValue(L_, arg);
  if (!ProtectedCall(L_, static_cast<int>(args.size()), LUA_MULTRET)) {
    std::string message = ErrorText(L_);
    lua_settop(L_, top);
    throw ScriptError(message);
  }
  core::ScriptValues results;
  // Results start where the function was, at top + 1; a function returning nothing gives an empty
  // list, not nullopt.
  for (int i = top + 1; i <= lua_gettop(L_); ++i) results.push_back(ToScriptValue(L_, i));
  lua_settop(L_, top);
  return results;
}

}  // namespace scripting::bind
