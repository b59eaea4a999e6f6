#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>

#include "engine/object.h"
#include "scripting/bind/class_info.h"
#include "scripting/bind/lua_api.h"

// The userdata behind every bound instance. All start with a Handle, whose magic number tells
// them from other libraries' userdata and whose class pointer is the type tag that overload
// selection checks.
namespace scripting::bind {

inline constexpr uint32_t kHandleMagic = 0x4853'4c48;  // "HSLH"

struct Handle {
  uint32_t magic = kHandleMagic;
  ClassKind kind;
  const ClassInfo* cls;
  void* ptr;  // the instance as a pointer to cls's C++ type
};

// An engine object: alive only while the object exists and is not destroyed. Scene objects and
// components belong to the world and are held weakly; assets belong to whoever holds them, so
// the handle of an asset holds it too (`keep`), until Lua collects the handle.
struct ObjectHandle : Handle {
  engine::Object* object;
  std::weak_ptr<engine::Object> weak;
  std::shared_ptr<engine::Object> keep;
};

// A shared object: the handle keeps it alive.
struct SharedHandle : Handle {
  std::shared_ptr<void> keep;
};

// A copied value stored right after the header.
struct ValueHandle : Handle {};

// The handle that passed the full check of ToHandle last. Calls in a row on one object, the
// usual pattern, then skip the length check. A handle leaves it when Lua collects it (before its
// memory can be reused), so the address always names a live handle.
extern constinit thread_local const void* last_checked_handle;

// Our handle at a stack slot, or nullptr for anything else.
// (lua_objlen is 0 for light userdata, so two calls tell a full userdata big enough to read.)
inline Handle* ToHandle(lua_State* L, int index) {
  auto* h = static_cast<Handle*>(lua_touserdata(L, index));
  if (h && h == last_checked_handle) return h;
  if (!h || lua_objlen(L, index) < sizeof(Handle) || h->magic != kHandleMagic) return nullptr;
  last_checked_handle = h;
  return h;
}

// Called by a handle's collection, before Lua frees its memory.
inline void ForgetCheckedHandle(const Handle* h) {
  if (last_checked_handle == h) last_checked_handle = nullptr;
}

inline bool HandleAlive(const Handle* h) {
  if (h->kind != ClassKind::Object) return h->ptr != nullptr;
  auto* o = static_cast<const ObjectHandle*>(h);
  return !o->weak.expired() && !o->object->destroyed();
}

// The instance at a stack slot as a pointer to `cls`'s type: nullptr when the slot holds no
// handle, a handle of an unrelated class, or a destroyed object. The instance of exactly `cls`,
// the common case, costs one comparison of the class tag.
inline void* HandleTarget(lua_State* L, int index, const ClassInfo* cls) {
  Handle* h = ToHandle(L, index);
  if (!h || !HandleAlive(h)) return nullptr;
  if (h->cls == cls) return h->ptr;
  return cls && h->cls->IsA(cls) ? h->cls->CastTo(h->ptr, cls) : nullptr;
}

// Whether the slot holds a handle of `cls` (or a class derived from it), alive or not.
inline bool IsHandleOf(lua_State* L, int index, const ClassInfo* cls) {
  Handle* h = ToHandle(L, index);
  return h && cls && h->cls->IsA(cls);
}

// The bound class of the object's dynamic type, or `fallback` when that type is not bound.
const ClassInfo* DynamicClass(std::type_index dynamic, const ClassInfo* fallback);

// Pushes the handle of an engine object (one handle per live object and state), or nil. The
// handle of an asset holds the asset.
// `static_cls` is the class of the pointer's static type.
void PushObject(lua_State* L, engine::Object* object, const ClassInfo* static_cls);
// Pushes the handle of a shared object (the same handle while Lua holds it), or nil.
void PushShared(lua_State* L, std::shared_ptr<void> keep, void* ptr, const ClassInfo* cls);
// Pushes a new value handle; returns the storage for the value, to be constructed in place.
void* PushValueStorage(lua_State* L, const ClassInfo* cls);

// Raises the Lua error for a class that is used but was never registered.
[[noreturn]] void RaiseUnbound(lua_State* L, const char* cpp_type);

}  // namespace scripting::bind
