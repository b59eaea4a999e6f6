#include "scripting/bind/ref.h"

#include <cstring>
#include <string_view>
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

// Shell-initiated calls into Lua currently running, for the nesting limit. Lua runs on the
// main thread only, so one counter serves every state.
int call_depth = 0;

}  // namespace

// Defined here rather than in state.cpp so that the per-frame calls below inline it.
bool LuaState::CallWithHandler(lua_State* L, int nargs, int nresults, int handler) {
  if (call_depth >= kMaxCallDepth) {
    lua_pop(L, nargs + 1);
    lua_pushfstring(L, "calls between the shell and the scripts nest deeper than %d levels",
                    kMaxCallDepth);
    return false;
  }
  ++call_depth;
  const int status = lua_pcall(L, nargs, nresults, handler);
  --call_depth;
  return status == 0;
}

namespace {

// Calls the function on top of the stack with `nargs` arguments from `args`, the message handler
// `below` + 1 slots under the function, and records the outcome in `result`. Pops everything
// down to and including the handler.
inline void CallPushed(lua_State* L, int below, const core::ScriptValue* args, int nargs,
                       CallResult& result) {
  if (nargs > 0) {
    lua_checkstack(L, nargs + 2);
    for (int i = 0; i < nargs; ++i) PushScriptValue(L, args[i]);
  }
  if (LuaState::CallWithHandler(L, nargs, 0, -(nargs + below + 2))) {
    result.status = CallResult::Status::Called;
    lua_pop(L, below + 1);
  } else {
    result.status = CallResult::Status::Failed;
    result.error = LuaState::ErrorText(L);
    lua_pop(L, below + 2);
  }
}

// A field name pushed from its text, hashed afresh each time.
struct TextKey {
  const char* text;
  void Push(lua_State* L) const { lua_pushstring(L, text); }
  std::string_view Text() const { return text; }
};

// A field name pushed from the state's registry.
struct InternedKey {
  const FieldName& name;
  const StateAnchor& anchor;
  void Push(lua_State* L) const { name.Push(L, anchor); }
  std::string_view Text() const { return name.text(); }
};

// With a table on top of the stack, pushes its function `key` and returns true. Otherwise
// pushes nothing, returns false and leaves `result` Missing, or Failed with the text when an
// __index function raised. The field is read raw; the __index chain runs, protected, only when
// the field is missing and the table has a metatable.
template <class Key>
inline bool PushFieldFunction(lua_State* L, const Key& key, CallResult& result) {
  key.Push(L);
  lua_rawget(L, -2);
  const int type = lua_type(L, -1);
  if (type == LUA_TFUNCTION) return true;
  if (type != LUA_TNIL || !lua_getmetatable(L, -2)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pop(L, 2);
  if (!LuaState::GetField(L, -1, key.Text())) {
    result.status = CallResult::Status::Failed;
    result.error = LuaState::ErrorText(L);
    lua_pop(L, 1);
    return false;
  }
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// The hot path of every per-frame event: t[key](args) for the table with registry reference
// `table`, in protected mode with the traceback handler.
template <class Key>
inline CallResult CallTableField(lua_State* L, int traceback, int table, const Key& key,
                                 const core::ScriptValue* args, int nargs) {
  CallResult result;
  lua_rawgeti(L, LUA_REGISTRYINDEX, traceback);
  lua_rawgeti(L, LUA_REGISTRYINDEX, table);
  if (PushFieldFunction(L, key, result)) {
    CallPushed(L, 1, args, nargs, result);
  } else {
    lua_pop(L, 2);
  }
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
  lua_State* L = state();
  if (!L) return {};
  return CallTableField(L, cell_->anchor->traceback_ref(), cell_->ref, TextKey{name}, nullptr, 0);
}

CallResult LuaTable::CallField(const char* name, const core::ScriptValues& args) const {
  lua_State* L = state();
  if (!L) return {};
  return CallTableField(L, cell_->anchor->traceback_ref(), cell_->ref, TextKey{name}, args.data(),
                        static_cast<int>(args.size()));
}

CallResult LuaTable::CallField(const FieldName& name) const {
  lua_State* L = state();
  if (!L) return {};
  const StateAnchor& anchor = *cell_->anchor;
  return CallTableField(L, anchor.traceback_ref(), cell_->ref, InternedKey{name, anchor}, nullptr,
                        0);
}

CallResult LuaTable::CallField(const FieldName& name, const core::ScriptValues& args) const {
  lua_State* L = state();
  if (!L) return {};
  const StateAnchor& anchor = *cell_->anchor;
  return CallTableField(L, anchor.traceback_ref(), cell_->ref, InternedKey{name, anchor},
                        args.data(), static_cast<int>(args.size()));
}

void FieldName::Push(lua_State* L, const StateAnchor& anchor) const {
  if (cached_serial_ != anchor.serial()) {
    // The state keeps one registry slot per name, found by the name's address; the text is
    // compared too, so a name object made later at the same address gets its own slot.
    lua_pushlightuserdata(L, const_cast<FieldName*>(this));
    lua_rawget(L, LUA_REGISTRYINDEX);
    int ref = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tointeger(L, -1)) : LUA_NOREF;
    lua_pop(L, 1);
    if (ref != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      const char* held = lua_tostring(L, -1);
      if (!held || std::strcmp(held, text_) != 0) ref = LUA_NOREF;
      lua_pop(L, 1);
    }
    if (ref == LUA_NOREF) {
      lua_pushstring(L, text_);
      ref = luaL_ref(L, LUA_REGISTRYINDEX);
      lua_pushlightuserdata(L, const_cast<FieldName*>(this));
      lua_pushinteger(L, ref);
      lua_rawset(L, LUA_REGISTRYINDEX);
    }
    cached_serial_ = anchor.serial();
    cached_ref_ = ref;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, cached_ref_);
}

CallResult LuaFunction::Invoke(const core::ScriptValues& args) const {
  lua_State* L = ref_.state();
  if (!L) return {};
  CallResult result;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_.cell_->anchor->traceback_ref());
  if (ref_.Push(L) != LUA_TFUNCTION) {
    lua_pop(L, 2);
    return result;
  }
  CallPushed(L, 0, args.data(), static_cast<int>(args.size()), result);
  return result;
}

void LuaFunction::Call(const core::ScriptValues& args) {
  const CallResult result = Invoke(args);
  if (result.failed()) engine::Log::Error("a Lua callback failed: " + result.error);
}

}  // namespace scripting::bind
