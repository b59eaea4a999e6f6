/*
 * Moves values between the Lua stack and the shell's type-erased values, in both directions.
 * ToScriptValue turns a stack slot into a core::ScriptValue, and PushScriptValue goes the other
 * way, handing a std::any on to PushAny. PushAny picks a pusher by the C++ type held, from one
 * table shared by all Lua states; the table starts with the built-in types and grows through
 * RegisterAnyPusher as a Registry binds classes. Callables that are not Lua functions of the
 * target state are boxed in a userdata that lives as long as the closure calling it.
 */
#include "scripting/bind/stack.h"

#include <mutex>
#include <unordered_map>

#include "engine/log.h"
#include "scripting/bind/registry.h"
#include "scripting/bind/state.h"

namespace scripting::bind {
namespace {

// Built on first use, so a registration made during static initialisation finds the table ready.
std::unordered_map<std::type_index, AnyPusher>& Pushers() {
  static std::unordered_map<std::type_index, AnyPusher> pushers = [] {
    std::unordered_map<std::type_index, AnyPusher> builtin;
    // The null pointer only carries T for deduction and is never dereferenced.
    auto add = [&]<class T>(T*) {
      builtin[typeid(T)] = [](lua_State* L, const std::any& a) {
        Stack<T>::Push(L, std::any_cast<const T&>(a));
      };
    };
    add(static_cast<bool*>(nullptr));
    add(static_cast<int8_t*>(nullptr));
    add(static_cast<uint8_t*>(nullptr));
    add(static_cast<int16_t*>(nullptr));
    add(static_cast<uint16_t*>(nullptr));
    add(static_cast<int32_t*>(nullptr));
    add(static_cast<uint32_t*>(nullptr));
    add(static_cast<int64_t*>(nullptr));
    add(static_cast<uint64_t*>(nullptr));
    add(static_cast<float*>(nullptr));
    add(static_cast<double*>(nullptr));
    add(static_cast<std::string*>(nullptr));
    add(static_cast<const char**>(nullptr));
    add(static_cast<std::vector<int32_t>*>(nullptr));
    add(static_cast<std::vector<float>*>(nullptr));
    add(static_cast<std::vector<double>*>(nullptr));
    add(static_cast<std::vector<std::string>*>(nullptr));
    add(static_cast<core::ScriptValue*>(nullptr));
    add(static_cast<core::ScriptValues*>(nullptr));
    add(static_cast<LuaRef*>(nullptr));
    add(static_cast<LuaTable*>(nullptr));
    // std::any matches the exact type held, so the base and the derived pointer need separate
    // entries.
    add(static_cast<std::shared_ptr<core::ScriptFunction>*>(nullptr));
    add(static_cast<std::shared_ptr<LuaFunction>*>(nullptr));
    add(static_cast<ByteArray*>(nullptr));
    add(static_cast<std::vector<uint8_t>*>(nullptr));
    add(static_cast<ByteString*>(nullptr));
    return builtin;
  }();
  return pushers;
}

// A shell function that is not a Lua function, kept alive by the closure calling it.
struct NativeFunctionBox {
  std::shared_ptr<core::ScriptFunction> function;
};
// Only the address matters: it is a registry key that no other code can produce by accident.
char native_function_meta_key;

// Lua frees the userdata's memory itself, so only the destructor runs here, dropping the
// shared_ptr.
int CollectNativeFunction(lua_State* L) {
  static_cast<NativeFunctionBox*>(lua_touserdata(L, 1))->~NativeFunctionBox();
  return 0;
}

int CallNativeFunction(lua_State* L) {
  auto* box = static_cast<NativeFunctionBox*>(lua_touserdata(L, lua_upvalueindex(1)));
  // Reading the arguments makes texts, references and copies of values, which may throw as the
  // call may: both run inside the guard.
  return detail::Guarded(L, [&] {
    core::ScriptValues args;
    for (int i = 1; i <= lua_gettop(L); ++i) args.push_back(ToScriptValue(L, i));
    // The script gets no results from the call, whatever the function does.
    box->function->Call(args);
    return 0;
  });
}

}  // namespace

// A second pusher for the same type replaces the first, including a built-in one.
void RegisterAnyPusher(std::type_index type, AnyPusher pusher) {
  Pushers()[type] = pusher;
}

void PushAny(lua_State* L, const std::any& value) {
  if (!value.has_value()) {
    lua_pushnil(L);
    return;
  }
  auto it = Pushers().find(value.type());
  if (it == Pushers().end()) {
    engine::Log::Warning(std::string("a value of the shell type ") + value.type().name() +
                         " cannot be handed to the scripts; they get nil");
    lua_pushnil(L);
    return;
  }
  it->second(L, value);
}

core::ScriptValue ToScriptValue(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return std::monostate{};
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
      return static_cast<double>(lua_tonumber(L, index));
    case LUA_TSTRING:
      return Stack<std::string>::Get(L, index);
    case LUA_TTABLE:
      return std::any(LuaTable(LuaRef::FromStack(L, index)));
    case LUA_TFUNCTION:
      // Stored under the base pointer type, because an any_cast to that type would fail on a
      // std::shared_ptr<LuaFunction>.
      return std::any(std::shared_ptr<core::ScriptFunction>(
          std::make_shared<LuaFunction>(LuaRef::FromStack(L, index))));
    case LUA_TUSERDATA:
      if (Handle* h = ToHandle(L, index)) {
        // A handle whose object is gone reads as nil.
        if (!HandleAlive(h)) return std::monostate{};
        if (h->cls->to_any) {
          static const std::shared_ptr<void> none;
          // A shared instance passes its owner along, so the resulting std::shared_ptr keeps it
          // alive independently of Lua.
          return h->cls->to_any(
              h->ptr, h->kind == ClassKind::Shared ? static_cast<SharedHandle*>(h)->keep : none);
        }
      }
      break;
    default:
      break;
  }
  // Reached by threads, light userdata and userdata without a usable handle; they travel as a
  // reference, which PushAny can push back.
  return std::any(LuaRef::FromStack(L, index));
}

void PushScriptValue(lua_State* L, const core::ScriptValue& value) {
  std::visit(
      [L](auto&& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          lua_pushnil(L);
        } else if constexpr (std::is_same_v<V, std::any>) {
          PushAny(L, v);
        } else {
          Stack<V>::Push(L, v);
        }
      },
      value);
}

// The slot is filled when a Registry binds std::vector<uint8_t>, so the bindings have to run
// first.
const ClassInfo* ByteArrayClass() {
  return ClassSlot<std::vector<uint8_t>>::info;
}

void PushFunction(lua_State* L, const std::shared_ptr<core::ScriptFunction>& fn) {
  if (!fn) {
    lua_pushnil(L);
    return;
  }
  // A reference belongs to one Lua state, so a function from another state is boxed like a native
  // one.
  if (auto* lua = dynamic_cast<LuaFunction*>(fn.get());
      lua && lua->ref().state() && LuaState::From(lua->ref().state()) == LuaState::From(L)) {
    lua->ref().Push(L);
    return;
  }
  auto* box = static_cast<NativeFunctionBox*>(lua_newuserdata(L, sizeof(NativeFunctionBox)));
  // Construction has to precede lua_setmetatable, since __gc would otherwise destroy an unbuilt
  // box.
  new (box) NativeFunctionBox{fn};
  lua_pushlightuserdata(L, &native_function_meta_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // The first push in a state creates the metatable and later ones reuse it. The stack goes from
  // box, nil to box, table; lua_rawset consumes the key and the copied table, leaving box, table
  // again.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, CollectNativeFunction);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, &native_function_meta_key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_setmetatable(L, -2);
  // Takes the box off the stack as upvalue 1, where CallNativeFunction looks for it.
  lua_pushcclosure(L, CallNativeFunction, 1);
}

}  // namespace scripting::bind
