#include "scripting/bind/ref.h"

#include <utility>

#include "core/loom.h"
#include "engine/log.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"

namespace scripting::bind {

struct LuaRef::Cell {
  std::shared_ptr<StateAnchor> anchor;
  int ref = LUA_NOREF;

  Cell(std::shared_ptr<StateAnchor> a, int r) : anchor(std::move(a)), ref(r) {}
  ~Cell() { Unref(); }
  lua_State* state() const { return ref == LUA_NOREF ? nullptr : anchor->state(); }

  void Unref() {
    if (ref == LUA_NOREF) return;
    const int released = std::exchange(ref, LUA_NOREF);
    if (anchor->OnOwnerThread()) {
      if (lua_State* L = anchor->state()) luaL_unref(L, LUA_REGISTRYINDEX, released);
      return;
    }
    // The state belongs to the main thread; release the slot there.
    core::Loom::QueueOnMainThread([anchor = anchor, released] {
      if (lua_State* L = anchor->state()) luaL_unref(L, LUA_REGISTRYINDEX, released);
    });
  }
};

LuaRef LuaRef::FromStack(lua_State* L, int index) {
  LuaRef made;
  if (lua_isnoneornil(L, index)) return made;
  std::shared_ptr<StateAnchor> anchor = LuaState::AnchorOf(L);
  if (!anchor) return made;
  lua_pushvalue(L, index);
  made.cell_ = std::make_shared<Cell>(std::move(anchor), luaL_ref(L, LUA_REGISTRYINDEX));
  return made;
}

bool LuaRef::valid() const {
  return cell_ && cell_->state();
}

lua_State* LuaRef::state() const {
  return cell_ ? cell_->state() : nullptr;
}

int LuaRef::Push(lua_State* L) const {
  if (!valid()) {
    lua_pushnil(L);
    return LUA_TNIL;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  return lua_type(L, -1);
}

void LuaRef::Release() {
  if (cell_) cell_->Unref();
}

bool LuaRef::operator==(const LuaRef& other) const {
  if (!valid() || !other.valid()) return valid() == other.valid();
  lua_State* L = state();
  Push(L);
  other.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

namespace {

// Calls the function on top of the stack with `args`, the message handler at `handler`; the
// stack returns to below the handler.
CallResult CallPushed(lua_State* L, int handler, const core::ScriptValues& args) {
  if (!args.empty()) {
    lua_checkstack(L, static_cast<int>(args.size()) + 2);
    for (const auto& arg : args) PushScriptValue(L, arg);
  }
  CallResult result;
  if (LuaState::CallWithHandler(L, static_cast<int>(args.size()), 0, handler)) {
    result.status = CallResult::Status::Called;
  } else {
    result.status = CallResult::Status::Failed;
    result.error = LuaState::ErrorText(L);
  }
  lua_settop(L, handler - 1);
  return result;
}

}  // namespace

LuaTable::LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {
  lua_State* L = state();
  if (!L) return;
  if (Push(L) != LUA_TTABLE) cell_.reset();  // only tables: CallField relies on it
  lua_pop(L, 1);
}

CallResult LuaTable::CallField(const char* name) const {
  static const core::ScriptValues none;
  return CallField(name, none);
}

// The hot path of every per-frame event: a raw field read, and the full __index chain only when
// the field is missing and the table has a metatable.
CallResult LuaTable::CallField(const char* name, const core::ScriptValues& args) const {
  lua_State* L = state();
  if (!L) return {};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->anchor->traceback_ref());
  const int handler = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  lua_pushstring(L, name);
  lua_rawget(L, -2);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
      lua_settop(L, handler - 1);
      return {};
    }
    lua_settop(L, handler + 1);
    if (!LuaState::GetField(L, -1, name)) {
      CallResult failed{CallResult::Status::Failed, LuaState::ErrorText(L)};
      lua_settop(L, handler - 1);
      return failed;
    }
    if (!lua_isfunction(L, -1)) {
      lua_settop(L, handler - 1);
      return {};
    }
  }
  return CallPushed(L, handler, args);
}

CallResult LuaFunction::Invoke(const core::ScriptValues& args) const {
  lua_State* L = ref_.state();
  if (!L) return {};
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_.cell_->anchor->traceback_ref());
  const int handler = lua_gettop(L);
  if (ref_.Push(L) != LUA_TFUNCTION) {
    lua_settop(L, handler - 1);
    return {};
  }
  return CallPushed(L, handler, args);
}

void LuaFunction::Call(const core::ScriptValues& args) {
  const CallResult result = Invoke(args);
  if (result.failed()) engine::Log::Error("a Lua callback failed: " + result.error);
}

}  // namespace scripting::bind
