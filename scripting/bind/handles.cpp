#include "scripting/bind/handles.h"

#include <new>
#include <string>

#include "engine/bundle/asset.h"
#include "scripting/bind/registry.h"

namespace scripting::bind {

constinit thread_local const void* last_checked_handle = nullptr;

namespace {

// The registry key of the table from object address to its live handle (weak values), so an
// object keeps one handle per state and handles compare equal with rawequal.
char handle_cache_key;

// Pushes the handle cache table, creating it on first use.
void PushHandleCache(lua_State* L) {
  lua_pushlightuserdata(L, &handle_cache_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, &handle_cache_key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Gives the userdata on top of the stack its class's metatable.
void SetClassMetatable(lua_State* L, const ClassInfo* cls) {
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 2);
    luaL_error(L, "class %s is not installed in this Lua state", cls->lua_name().c_str());
  }
  lua_setmetatable(L, -2);
}

// Looks `key` up in the cache at `cache`; leaves the cached userdata or nil on the stack.
Handle* CachedHandle(lua_State* L, int cache, void* key) {
  lua_pushlightuserdata(L, key);
  lua_rawget(L, cache);
  return ToHandle(L, -1);
}

void StoreInCache(lua_State* L, int cache, void* key) {
  lua_pushlightuserdata(L, key);
  lua_pushvalue(L, -2);
  lua_rawset(L, cache);
}

}  // namespace

const ClassInfo* DynamicClass(std::type_index dynamic, const ClassInfo* fallback) {
  if (fallback && fallback->type == dynamic) return fallback;
  const ClassInfo* found = Registry::AnyRegistryFind(dynamic);
  return found ? found : fallback;
}

void PushObject(lua_State* L, engine::Object* object, const ClassInfo* static_cls) {
  if (!object || object->destroyed()) {
    lua_pushnil(L);
    return;
  }
  std::weak_ptr<engine::Object> weak = object->weak_from_this();
  if (weak.expired()) {  // not owned by the engine: nothing could tell when it goes away
    lua_pushnil(L);
    return;
  }
  const ClassInfo* cls = DynamicClass(typeid(*object), static_cls);
  if (!cls) RaiseUnbound(L, typeid(*object).name());
  void* typed = cls->from_object(object);

  PushHandleCache(L);
  const int cache = lua_gettop(L);
  if (Handle* cached = CachedHandle(L, cache, object)) {
    auto* h = static_cast<ObjectHandle*>(cached);
    if (h->kind == ClassKind::Object && h->object == object && HandleAlive(h)) {
      if (cls != h->cls && cls->IsA(h->cls)) {  // now known as a more derived class
        h->cls = cls;
        h->ptr = typed;
        SetClassMetatable(L, cls);
      }
      lua_remove(L, cache);
      return;
    }
  }
  lua_pop(L, 1);
  auto* h = static_cast<ObjectHandle*>(lua_newuserdata(L, sizeof(ObjectHandle)));
  new (h) ObjectHandle();
  h->kind = ClassKind::Object;
  h->cls = cls;
  h->ptr = typed;
  h->object = object;
  if (dynamic_cast<engine::Asset*>(object)) h->keep = weak.lock();
  h->weak = std::move(weak);
  SetClassMetatable(L, cls);
  StoreInCache(L, cache, object);
  lua_remove(L, cache);
}

void PushShared(lua_State* L, std::shared_ptr<void> keep, void* ptr, const ClassInfo* cls) {
  if (!ptr) {
    lua_pushnil(L);
    return;
  }
  if (!cls) RaiseUnbound(L, "(shared class)");
  PushHandleCache(L);
  const int cache = lua_gettop(L);
  if (Handle* cached = CachedHandle(L, cache, ptr)) {
    if (cached->kind == ClassKind::Shared && cached->ptr == ptr && cached->cls == cls) {
      lua_remove(L, cache);
      return;
    }
  }
  lua_pop(L, 1);
  auto* h = static_cast<SharedHandle*>(lua_newuserdata(L, sizeof(SharedHandle)));
  new (h) SharedHandle();
  h->kind = ClassKind::Shared;
  h->cls = cls;
  h->ptr = ptr;
  h->keep = std::move(keep);
  SetClassMetatable(L, cls);
  StoreInCache(L, cache, ptr);
  lua_remove(L, cache);
}

size_t ValueOffset() {
  return (sizeof(ValueHandle) + 7) & ~size_t{7};
}

void* PushValueStorage(lua_State* L, const ClassInfo* cls) {
  auto* raw = static_cast<char*>(lua_newuserdata(L, ValueOffset() + cls->value_size));
  auto* h = new (raw) ValueHandle();
  h->kind = ClassKind::Value;
  h->cls = cls;
  h->ptr = raw + ValueOffset();
  SetClassMetatable(L, cls);
  return h->ptr;
}

void RaiseUnbound(lua_State* L, const char* cpp_type) {
  luaL_error(L, "the shell type %s is not bound to Lua", cpp_type);
  __builtin_unreachable();
}

}  // namespace scripting::bind
