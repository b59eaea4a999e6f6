#pragma once

#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/script_host.h"
#include "engine/object.h"
#include "scripting/bind/byte_array.h"
#include "scripting/bind/class_info.h"
#include "scripting/bind/handles.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/ref.h"

namespace engine {
struct PixelRect;
}  // namespace engine

// Conversions between Lua stack slots and C++ values. For every supported type T,
// Stack<T> has:
//   Fits(L, i)    whether slot i can become a T (type tag checks only, used to pick overloads)
//   Get(L, i)     the T (call only after Fits)
//   Push(L, v)    pushes v (for types that can be results)
//   Name()        the Lua type as annotations write it
// Bound classes: T* (nil for nullptr and for destroyed objects), T& (a live instance),
// std::shared_ptr<T>, engine::Ref<T>. Value types (IsValueType) are copied.
namespace engine {
struct ViewportRect;
}  // namespace engine

namespace scripting::bind {

// Value types are copied into their own userdata. Specialise for further value types.
template <class T>
struct IsValueType : std::false_type {};
template <>
struct IsValueType<glm::vec2> : std::true_type {};
template <>
struct IsValueType<glm::vec3> : std::true_type {};
template <>
struct IsValueType<glm::vec4> : std::true_type {};  // colours: r, g, b, a
template <>
struct IsValueType<glm::quat> : std::true_type {};
template <>
struct IsValueType<engine::PixelRect> : std::true_type {};  // Engine.Rect
template <>
struct IsValueType<engine::ViewportRect> : std::true_type {};  // Engine.ViewportRect

template <class T>
std::string ClassName() {
  return ClassSlot<T>::info ? ClassSlot<T>::info->lua_name() : "any";
}

// Converts a Lua number to an integer type: truncates toward zero and clamps to the type's
// range (NaN gives 0), so no script value leads to undefined behaviour.
template <class T>
T NumberTo(lua_Number n) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(n);
  } else {
    if (std::isnan(n)) return 0;
    if (n <= static_cast<lua_Number>(std::numeric_limits<T>::min()))
      return std::numeric_limits<T>::min();
    if (n >= static_cast<lua_Number>(std::numeric_limits<T>::max()))
      return std::numeric_limits<T>::max();
    return static_cast<T>(n);
  }
}

// Conversions of script values, which need the registry of bound classes (stack.cpp).
core::ScriptValue ToScriptValue(lua_State* L, int index);
void PushScriptValue(lua_State* L, const core::ScriptValue& value);
// Pushes an object held in std::any when its type is known (bound classes as T*,
// std::shared_ptr<T>, engine::Ref<T> and values; numbers, texts, integer and text arrays,
// script values, Lua references, byte arrays, script functions); nil with a warning otherwise.
void PushAny(lua_State* L, const std::any& value);
// Makes a pushed std::any of type T known (done for every bound class when it registers).
using AnyPusher = void (*)(lua_State*, const std::any&);
void RegisterAnyPusher(std::type_index type, AnyPusher pusher);
// The bound class of std::vector<uint8_t>, the storage of byte arrays.
const ClassInfo* ByteArrayClass();
void PushFunction(lua_State* L, const std::shared_ptr<core::ScriptFunction>& fn);

// The instance at slot i (checked by SelfFits first); values are changed in place.
template <class T>
T& SelfOf(lua_State* L, int i) {
  return *static_cast<T*>(HandleTarget(L, i, ClassSlot<T>::info));
}
template <class T>
bool SelfFits(lua_State* L, int i) {
  return HandleTarget(L, i, ClassSlot<T>::info) != nullptr;
}

// A bound class used by reference: self, T&, const T&.
template <class T, class Enable = void>
struct Stack {
  static bool Fits(lua_State* L, int i) { return HandleTarget(L, i, ClassSlot<T>::info); }
  static T& Get(lua_State* L, int i) {
    return *static_cast<T*>(HandleTarget(L, i, ClassSlot<T>::info));
  }
  static void Push(lua_State* L, const T& v) {
    static_assert(std::is_base_of_v<engine::Object, T>,
                  "only engine objects cross by reference; return std::shared_ptr<T> instead");
    PushObject(L, const_cast<T*>(&v), ClassSlot<T>::info);
  }
  static std::string Name() { return ClassName<T>(); }
};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  static bool Fits(lua_State* L, int i) {
    return lua_isnil(L, i) || IsHandleOf(L, i, ClassSlot<T>::info);
  }
  static T* Get(lua_State* L, int i) {
    return static_cast<T*>(HandleTarget(L, i, ClassSlot<T>::info));
  }
  static void Push(lua_State* L, T* v) {
    static_assert(std::is_base_of_v<engine::Object, T>,
                  "only engine objects cross as raw pointers; use std::shared_ptr<T> instead");
    PushObject(L, v, ClassSlot<T>::info);
  }
  static std::string Name() { return ClassName<T>() + "|nil"; }
};

template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<!std::is_same_v<T, core::ScriptFunction> &&
                                                  !std::is_same_v<T, LuaFunction>>> {
  static bool Fits(lua_State* L, int i) {
    return lua_isnil(L, i) || IsHandleOf(L, i, ClassSlot<T>::info);
  }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    T* target = static_cast<T*>(HandleTarget(L, i, ClassSlot<T>::info));
    if (!target) return nullptr;
    Handle* h = ToHandle(L, i);
    if (h->kind == ClassKind::Object)
      return std::shared_ptr<T>(static_cast<ObjectHandle*>(h)->weak.lock(), target);
    return std::shared_ptr<T>(static_cast<SharedHandle*>(h)->keep, target);
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      PushObject(L, v.get(), ClassSlot<T>::info);
    } else {
      if constexpr (std::is_polymorphic_v<T>) {
        // An instance of a bound derived class crosses as that class, with its own members.
        const ClassInfo* dynamic = v ? DynamicClass(typeid(*v), ClassSlot<T>::info) : nullptr;
        if (dynamic && dynamic != ClassSlot<T>::info) {
          PushShared(L, v, dynamic_cast<void*>(v.get()), dynamic);
          return;
        }
      }
      PushShared(L, v, v.get(), ClassSlot<T>::info);
    }
  }
  static std::string Name() { return ClassName<T>() + "|nil"; }
};

template <class T>
struct Stack<engine::Ref<T>> {
  static bool Fits(lua_State* L, int i) { return Stack<T*>::Fits(L, i); }
  static engine::Ref<T> Get(lua_State* L, int i) { return engine::Ref<T>(Stack<T*>::Get(L, i)); }
  static void Push(lua_State* L, const engine::Ref<T>& v) {
    PushObject(L, v.get(), ClassSlot<T>::info);
  }
  static std::string Name() { return Stack<T*>::Name(); }
};

template <class T>
struct Stack<T, std::enable_if_t<IsValueType<T>::value>> {
  static bool Fits(lua_State* L, int i) { return IsHandleOf(L, i, ClassSlot<T>::info); }
  static T Get(lua_State* L, int i) {
    return *static_cast<T*>(HandleTarget(L, i, ClassSlot<T>::info));
  }
  static void Push(lua_State* L, const T& v) {
    if (!ClassSlot<T>::info) RaiseUnbound(L, typeid(T).name());
    new (PushValueStorage(L, ClassSlot<T>::info)) T(v);
  }
  static std::string Name() { return ClassName<T>(); }
};

// Fits (overload selection by tag) takes numbers only; TryGet, the converting read, also takes a
// numeric string, as Lua's own library functions do, and reads in one call.
template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i) { return NumberTo<T>(lua_tonumber(L, i)); }
  static bool TryGet(lua_State* L, int i, T& out) {
    int is_number = 0;
    const lua_Number n = lua_tonumberx(L, i, &is_number);
    out = NumberTo<T>(n);
    return is_number != 0;
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static std::string Name() { return std::is_integral_v<T> ? "integer" : "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Under = std::underlying_type_t<T>;
  static bool Fits(lua_State* L, int i) { return Stack<Under>::Fits(L, i); }
  static T Get(lua_State* L, int i) { return static_cast<T>(Stack<Under>::Get(L, i)); }
  static void Push(lua_State* L, T v) { Stack<Under>::Push(L, static_cast<Under>(v)); }
  static std::string Name() { return "integer"; }
};

template <>
struct Stack<bool> {
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static std::string Name() { return "boolean"; }
};

template <>
struct Stack<std::string> {
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Get(lua_State* L, int i) {
    size_t size = 0;
    const char* text = lua_tolstring(L, i, &size);
    return std::string(text, size);
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Name() { return "string"; }
};

// Valid while the string stays on the stack, which it does for the whole bound call.
template <>
struct Stack<std::string_view> {
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string_view Get(lua_State* L, int i) {
    size_t size = 0;
    const char* text = lua_tolstring(L, i, &size);
    return std::string_view(text, size);
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Name() { return "string"; }
};

template <>
struct Stack<const char*> {
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static const char* Get(lua_State* L, int i) { return lua_tostring(L, i); }
  static void Push(lua_State* L, const char* v) {
    if (v) {
      lua_pushstring(L, v);
    } else {
      lua_pushnil(L);
    }
  }
  static std::string Name() { return "string"; }
};

// Optional parameters may be left out (or nil) at the end of an argument list; an empty
// optional result is nil.
template <class T>
struct Stack<std::optional<T>> {
  static constexpr bool kOptional = true;
  static bool Fits(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::Fits(L, i); }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i);
  }
  static bool TryGet(lua_State* L, int i, std::optional<T>& out) requires requires(T& v) {
    Stack<T>::TryGet(nullptr, 0, v);
  }
  {
    if (lua_isnoneornil(L, i)) {
      out.reset();
      return true;
    }
    return Stack<T>::TryGet(L, i, out.emplace());
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) {
      Stack<T>::Push(L, *v);
    } else {
      lua_pushnil(L);
    }
  }
  static std::string Name() { return Stack<T>::Name() + "|nil"; }
};

// Arrays and lists are Lua sequences (from 1).
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
  static bool Fits(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TTABLE) return false;
    const int n = static_cast<int>(lua_objlen(L, i));
    const int at = i > 0 ? i : lua_gettop(L) + i + 1;
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, at, k);
      const bool fits = Stack<T>::Fits(L, -1);
      lua_pop(L, 1);
      if (!fits) return false;
    }
    return true;
  }
  static std::vector<T> Get(lua_State* L, int i) {
    const int at = i > 0 ? i : lua_gettop(L) + i + 1;
    const int n = static_cast<int>(lua_objlen(L, at));
    std::vector<T> out;
    out.reserve(n);
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, at, k);
      out.push_back(Stack<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t k = 0; k < v.size(); ++k) {
      if constexpr (std::is_same_v<T, bool>) {
        Stack<bool>::Push(L, static_cast<bool>(v[k]));
      } else {
        Stack<T>::Push(L, v[k]);
      }
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  }
  static std::string Name() { return Stack<T>::Name() + "[]"; }
};

template <>
struct Stack<core::ScriptValue> {
  static bool Fits(lua_State*, int) { return true; }
  static core::ScriptValue Get(lua_State* L, int i) { return ToScriptValue(L, i); }
  static void Push(lua_State* L, const core::ScriptValue& v) { PushScriptValue(L, v); }
  static std::string Name() { return "any"; }
};

template <>
struct Stack<std::any> {
  static bool Fits(lua_State*, int) { return true; }
  static std::any Get(lua_State* L, int i) {
    core::ScriptValue v = ToScriptValue(L, i);
    if (auto* a = std::get_if<std::any>(&v)) return *a;
    return std::visit(
        [](auto&& x) -> std::any {
          if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>) {
            return {};
          } else {
            return x;
          }
        },
        v);
  }
  static void Push(lua_State* L, const std::any& v) { PushAny(L, v); }
  static std::string Name() { return "any"; }
};

template <>
struct Stack<LuaRef> {
  static bool Fits(lua_State*, int) { return true; }
  static LuaRef Get(lua_State* L, int i) { return LuaRef::FromStack(L, i); }
  static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
  static std::string Name() { return "any"; }
};

template <>
struct Stack<LuaTable> {
  static bool Fits(lua_State* L, int i) { return lua_isnil(L, i) || lua_istable(L, i); }
  static LuaTable Get(lua_State* L, int i) { return LuaTable(LuaRef::FromStack(L, i)); }
  static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
  static std::string Name() { return "table|nil"; }
};

// A Lua function handed to the shell (nil gives nullptr); a pushed shell function that is not
// a Lua function becomes a Lua function calling it.
template <class F>
struct Stack<std::shared_ptr<F>, std::enable_if_t<std::is_same_v<F, core::ScriptFunction> ||
                                                  std::is_same_v<F, LuaFunction>>> {
  static bool Fits(lua_State* L, int i) { return lua_isnil(L, i) || lua_isfunction(L, i); }
  static std::shared_ptr<F> Get(lua_State* L, int i) {
    if (lua_isnil(L, i)) return nullptr;
    return std::make_shared<LuaFunction>(LuaRef::FromStack(L, i));
  }
  static void Push(lua_State* L, const std::shared_ptr<F>& v) { PushFunction(L, v); }
  static std::string Name() { return "function|nil"; }
};

// Byte arrays: a live ByteArray handle, or a Lua string (copied).
template <>
struct Stack<ByteArray> {
  static bool Fits(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TSTRING || HandleTarget(L, i, ByteArrayClass());
  }
  static ByteArray Get(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L, i, &size);
      return ByteArray(std::vector<uint8_t>(text, text + size));
    }
    auto* h = static_cast<SharedHandle*>(ToHandle(L, i));
    return ByteArray(std::static_pointer_cast<std::vector<uint8_t>>(h->keep));
  }
  static void Push(lua_State* L, const ByteArray& v) {
    PushShared(L, v.shared(), v.shared().get(), ByteArrayClass());
  }
  static std::string Name() { return "Engine.ByteArray"; }
};

template <>
struct Stack<std::vector<uint8_t>> {
  static bool Fits(lua_State* L, int i) { return Stack<ByteArray>::Fits(L, i); }
  static std::vector<uint8_t> Get(lua_State* L, int i) {
    return Stack<ByteArray>::Get(L, i).bytes();
  }
  static void Push(lua_State* L, const std::vector<uint8_t>& v) {
    Stack<ByteArray>::Push(L, ByteArray(v));
  }
  static std::string Name() { return "Engine.ByteArray"; }
};

template <>
struct Stack<ByteString> {
  static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static ByteString Get(lua_State* L, int i) { return {Stack<std::string>::Get(L, i)}; }
  static void Push(lua_State* L, const ByteString& v) { Stack<std::string>::Push(L, v.bytes); }
  static std::string Name() { return "string"; }
};

// How a parameter of declared type A is read: by its plain type (references to bound classes
// read the live instance).
template <class A>
using ParamStack = Stack<std::remove_cv_t<std::remove_reference_t<A>>>;

template <class A>
constexpr bool IsOptionalParam() {
  using Plain = std::remove_cv_t<std::remove_reference_t<A>>;
  if constexpr (requires { Stack<Plain>::kOptional; }) {
    return Stack<Plain>::kOptional;
  } else {
    return false;
  }
}

// One argument of declared type A read the converting way (Stack<T>::TryGet where a type has
// it, Fits then Get otherwise), held until the call. A bound instance is held by pointer.
template <class A>
class ArgSlot {
  using S = ParamStack<A>;
  using Got = decltype(S::Get(nullptr, 0));
  using Held = std::conditional_t<std::is_lvalue_reference_v<Got>, std::remove_reference_t<Got>*,
                                  std::remove_cv_t<std::remove_reference_t<Got>>>;
  static constexpr bool kTries = requires(Held & h) { S::TryGet(nullptr, 0, h); };

 public:
  // Whether reading cannot throw: numbers, booleans and bound instances (by pointer). Any other
  // read may allocate or refuse its value (a text too long for a fixed buffer), even when the
  // value it makes owns no memory.
  static constexpr bool kPlain =
      std::is_arithmetic_v<Held> || std::is_enum_v<Held> || std::is_pointer_v<Held>;

  // Reads slot i; `present` is false past the last argument, where only optional parameters fit.
  bool Take(lua_State* L, int i, bool present) {
    if constexpr (kTries) {
      if (!present) {
        if constexpr (IsOptionalParam<A>()) held_.reset();
        return IsOptionalParam<A>();
      }
      return S::TryGet(L, i, held_);
    } else {
      if (present ? !S::Fits(L, i) : !IsOptionalParam<A>()) return false;
      if constexpr (std::is_lvalue_reference_v<Got>) {
        held_ = &S::Get(L, i);
      } else {
        held_.emplace(S::Get(L, i));
      }
      return true;
    }
  }
  Got Value() {
    if constexpr (kTries) {
      return held_;
    } else if constexpr (std::is_lvalue_reference_v<Got>) {
      return *held_;
    } else {
      return std::move(*held_);
    }
  }

 private:
  // Numbers are read in place; other values are made only once they fit.
  std::conditional_t<kTries || std::is_lvalue_reference_v<Got>, Held, std::optional<Held>> held_{};
};

// Pushes any supported C++ value.
template <class T>
void Push(lua_State* L, T&& value) {
  using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
  Stack<Plain>::Push(L, std::forward<T>(value));
}

}  // namespace scripting::bind
