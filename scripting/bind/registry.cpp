#include "scripting/bind/registry.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "scripting/bind/area.h"

namespace scripting::bind {

Overload::~Overload() = default;
Overload::Mismatch Overload::FirstMismatch(lua_State*, int, int) const {
  return {};
}
Accessor::~Accessor() = default;

namespace {

// The error for reading through a nil or destroyed object.
int RaiseNilIndex(lua_State* L, const char* member) {
  return luaL_error(L, "attempt to index %s on a nil value", member);
}

}  // namespace

namespace detail {
std::string& PendingError() {
  static std::string error;
  return error;
}

int RaiseError(lua_State* L, const std::string& message) {
  lua_pushlstring(L, message.data(), message.size());
  return lua_error(L);
}

namespace {

// The type of the value in slot i as the error text names it: a bound class by its Lua name,
// "no value" past the last argument, as Lua's own library writes it.
std::string GotTypeOf(lua_State* L, int i) {
  if (i > lua_gettop(L)) return "no value";
  if (Handle* h = ToHandle(L, i); h && h->cls) return h->cls->lua_name();
  return luaL_typename(L, i);
}

std::string Arguments(int n) {
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

// Which argument failed and why, as " (argument #2: integer expected, got nil)": the first
// argument that fails the first overload taking this many arguments (or, with too few for any,
// the overload needing the fewest), or the count when no overload takes that many. Arguments
// are numbered as the script wrote them: after the instance in obj:Method(...) calls.
std::string NoFitDetail(lua_State* L, const FunctionInfo& function) {
  const int count = lua_gettop(L);
  lua_Debug call{};
  const bool method_call = function.kind == FunctionKind::Method && lua_getstack(L, 0, &call) &&
                           lua_getinfo(L, "n", &call) && call.namewhat &&
                           std::string_view(call.namewhat) == "method";
  const int hidden = method_call ? 1 : 0;
  const Overload* chosen = nullptr;
  int fewest = std::numeric_limits<int>::max();
  int most = 0;
  for (const auto& overload : function.overloads) {
    if (count >= overload->min_args && count <= overload->max_args) {
      chosen = overload.get();
      break;
    }
    fewest = std::min(fewest, overload->min_args);
    most = std::max(most, overload->max_args);
  }
  if (!chosen) {
    if (count > most)
      return " (at most " + Arguments(most - hidden) + " expected, got " +
             std::to_string(count - hidden) + ")";
    for (const auto& overload : function.overloads)
      if (!chosen && overload->min_args == fewest) chosen = overload.get();
  }
  if (!chosen) return "";
  const Overload::Mismatch mismatch = chosen->FirstMismatch(L, 1, count);
  if (mismatch.slot == 0) return "";
  const std::string which = mismatch.slot == hidden
                                ? std::string("self")
                                : "argument #" + std::to_string(mismatch.slot - hidden);
  return " (" + which + ": " + mismatch.expected + " expected, got " + GotTypeOf(L, mismatch.slot) +
         ")";
}

}  // namespace

int RaiseNoFit(lua_State* L, const FunctionInfo& function) {
  if (function.kind == FunctionKind::Method && lua_gettop(L) >= 1) {
    Handle* self = ToHandle(L, 1);
    if (self && !HandleAlive(self)) return RaiseNilIndex(L, function.name.c_str());
  }
  // The text is made in the pending-error slot, so no C++ object is alive when Lua unwinds.
  PendingError() =
      std::string(function.kind == FunctionKind::Constructor ? "invalid arguments to ctor method: "
                                                             : "invalid arguments to method: ") +
      function.qualified;
  try {
    PendingError() += NoFitDetail(L, function);
  } catch (const std::exception&) {
    // The detail is a courtesy; the fixed beginning of the text is what counts.
  }
  luaL_where(L, 1);
  lua_pushlstring(L, PendingError().data(), PendingError().size());
  lua_concat(L, 2);
  return lua_error(L);
}
}  // namespace detail

namespace {

const char* KeyText(lua_State* L, int key) {
  const char* text = lua_type(L, key) == LUA_TSTRING || lua_type(L, key) == LUA_TNUMBER
                         ? lua_tostring(L, key)
                         : luaL_typename(L, key);
  return text ? text : "?";
}

// The Lua function of a name bound more than once: picks the first overload the arguments fit
// by their type tags, else the first they fit with conversions (a numeric string for a number).
int Dispatch(lua_State* L) {
  const auto* function = static_cast<const FunctionInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int count = lua_gettop(L);
  for (const Overload::Match match : {Overload::Match::Exact, Overload::Match::Converting}) {
    for (const auto& overload : function->overloads) {
      if (count < overload->min_args || count > overload->max_args) continue;
      const int results = overload->Call(L, 1, count, match);
      if (results != Overload::kNoFit) return results;
    }
  }
  return detail::RaiseNoFit(L, *function);
}

using detail::Guarded;

const PropertyInfo* PropertyAt(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TLIGHTUSERDATA
             ? static_cast<const PropertyInfo*>(lua_touserdata(L, index))
             : nullptr;
}

// Instance __index; upvalues: member table (name -> function or property), class.
int InstanceIndex(lua_State* L) {
  Handle* self = ToHandle(L, 1);
  if (!self) return luaL_error(L, "a bound member was used on something that is not an instance");
  if (!HandleAlive(self)) return RaiseNilIndex(L, KeyText(L, 2));
  if (lua_type(L, 2) == LUA_TNUMBER) {
    if (const Indexer* indexer = self->cls->indexer.get())
      return Guarded(L, [&] { return indexer->Get(L, 1, 2); });
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (const PropertyInfo* property = PropertyAt(L, -1)) {
    lua_pop(L, 1);
    return Guarded(L, [&] {
      property->access->Get(L, 1);
      return 1;
    });
  }
  return 1;
}

int SetProperty(lua_State* L, const PropertyInfo& property, int self, int value) {
  if (!property.writable)
    return luaL_error(L, "property %s is read-only", property.qualified.c_str());
  const bool set = Guarded(L, [&] { return property.access->Set(L, self, value) ? 1 : 0; });
  if (!set) return luaL_error(L, "invalid value for property: %s", property.qualified.c_str());
  return 0;
}

// Instance __newindex; upvalues as InstanceIndex.
int InstanceNewIndex(lua_State* L) {
  Handle* self = ToHandle(L, 1);
  if (!self) return luaL_error(L, "a bound member was used on something that is not an instance");
  if (!HandleAlive(self)) return RaiseNilIndex(L, KeyText(L, 2));
  if (lua_type(L, 2) == LUA_TNUMBER) {
    if (const Indexer* indexer = self->cls->indexer.get())
      return Guarded(L, [&] { return indexer->Set(L, 1, 2, 3); });
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (const PropertyInfo* property = PropertyAt(L, -1)) return SetProperty(L, *property, 1, 3);
  return luaL_error(L, "%s has no member %s that can be set", self->cls->lua_name().c_str(),
                    KeyText(L, 2));
}

int InstanceLength(lua_State* L) {
  Handle* self = ToHandle(L, 1);
  if (!self) return luaL_error(L, "a bound member was used on something that is not an instance");
  if (!HandleAlive(self)) return RaiseNilIndex(L, "#");
  return self->cls->indexer->Length(L, 1);
}

int InstanceToString(lua_State* L) {
  Handle* self = ToHandle(L, 1);
  if (!self) return luaL_error(L, "a bound member was used on something that is not an instance");
  if (!HandleAlive(self)) {
    lua_pushliteral(L, "null");
    return 1;
  }
  const ClassInfo* cls = self->cls;
  for (const ClassInfo* c = cls; c; c = c->base) {
    if (c->to_string) {
      const std::string text = c->to_string(cls->CastTo(self->ptr, c));
      lua_pushlstring(L, text.data(), text.size());
      return 1;
    }
  }
  if (self->kind == ClassKind::Object) {
    const auto* object = static_cast<ObjectHandle*>(self)->object;
    lua_pushfstring(L, "%s (%s)", object->name().c_str(), cls->lua_name().c_str());
  } else {
    lua_pushfstring(L, "%s: %p", cls->lua_name().c_str(), self->ptr);
  }
  return 1;
}

// The identity of a handle: the live object (nullptr once destroyed) or the shared instance.
const void* Identity(const Handle* h) {
  if (!HandleAlive(h)) return nullptr;
  if (h->kind == ClassKind::Object) return static_cast<const ObjectHandle*>(h)->object;
  return h->ptr;
}

int InstanceEquals(lua_State* L) {
  Handle* a = ToHandle(L, 1);
  Handle* b = ToHandle(L, 2);
  bool equal = false;
  if (a && b) {
    if (a->kind == ClassKind::Value && b->kind == ClassKind::Value) {
      equal = a->cls == b->cls && HandleAlive(a) && HandleAlive(b) &&
              std::equal(static_cast<const char*>(a->ptr),
                         static_cast<const char*>(a->ptr) + a->cls->value_size,
                         static_cast<const char*>(b->ptr));
    } else {
      equal = Identity(a) == Identity(b);
    }
  }
  lua_pushboolean(L, equal);
  return 1;
}

int InstanceCollect(lua_State* L) {
  Handle* h = ToHandle(L, 1);
  if (!h) return 0;
  ForgetCheckedHandle(h);
  switch (h->kind) {
    case ClassKind::Object:
      static_cast<ObjectHandle*>(h)->~ObjectHandle();
      break;
    case ClassKind::Shared:
      static_cast<SharedHandle*>(h)->~SharedHandle();
      break;
    case ClassKind::Value:
      if (h->ptr && h->cls->destroy_value) h->cls->destroy_value(h->ptr);
      break;
    case ClassKind::Library:
      break;
  }
  h->ptr = nullptr;
  h->magic = 0;
  return 0;
}

// Class table __index: upvalue 1 maps names to class-wide properties and constants.
int ClassIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (const PropertyInfo* property = PropertyAt(L, -1)) {
    lua_pop(L, 1);
    return Guarded(L, [&] {
      property->access->Get(L, 0);
      return 1;
    });
  }
  return 1;
}

// Class table __newindex: class-wide properties are set through their setters; other names
// become plain fields, so scripts may extend a class table.
int ClassNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (const PropertyInfo* property = PropertyAt(L, -1)) return SetProperty(L, *property, 0, 3);
  lua_pop(L, 1);
  lua_rawset(L, 1);
  return 0;
}

int ClassToString(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

std::vector<const ClassInfo*> Chain(const ClassInfo& cls) {
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = &cls; c; c = c->base) chain.insert(chain.begin(), c);
  return chain;
}

bool IsMetamethod(const std::string& name) {
  return name.size() > 2 && name.compare(0, 2, "__") == 0;
}

// Pushes the table (creating it) of `module` under the globals; the globals for "".
void PushModule(lua_State* L, const std::string& module) {
  if (module.empty()) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return;
  }
  lua_getfield(L, LUA_GLOBALSINDEX, module.c_str());
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_GLOBALSINDEX, module.c_str());
}

// A name bound once calls its overload directly; overloaded names go through Dispatch.
void PushFunction(lua_State* L, const FunctionInfo& function) {
  if (function.overloads.size() == 1) {
    const Overload& overload = *function.overloads.front();
    lua_pushlightuserdata(L, const_cast<Overload*>(&overload));
    lua_pushlightuserdata(L, const_cast<FunctionInfo*>(&function));
    lua_pushcclosure(L, overload.LoneEntry(), 2);
    return;
  }
  lua_pushlightuserdata(L, const_cast<FunctionInfo*>(&function));
  lua_pushcclosure(L, Dispatch, 1);
}

// Instance __index: methods come from a plain table read in Lua, which LuaJIT compiles into the
// calling code; everything else (properties, indexers, unknown names, and the check that the
// object still exists) goes to InstanceIndex. A method of a destroyed object raises its error
// when it is called.
const char kIndexChunk[] = R"(
local methods, slow = ...
return function(self, key)
  local method = methods[key]
  if method ~= nil then return method end
  return slow(self, key)
end)";

void PushIndexFunction(lua_State* L, int methods, int members) {
  if (luaL_loadbuffer(L, kIndexChunk, sizeof(kIndexChunk) - 1, "=[binding index]") != 0)
    lua_error(L);
  lua_pushvalue(L, methods);
  lua_pushvalue(L, members);
  lua_pushcclosure(L, InstanceIndex, 1);
  lua_call(L, 2, 1);
}

void InstallClass(lua_State* L, const ClassInfo& cls) {
  const std::vector<const ClassInfo*> chain = Chain(cls);
  PushModule(L, cls.module);
  const int module = lua_gettop(L);

  // The class table: functions as raw fields, class-wide properties through its metatable.
  lua_newtable(L);
  const int table = lua_gettop(L);
  lua_newtable(L);
  const int statics = lua_gettop(L);
  lua_newtable(L);
  const int members = lua_gettop(L);
  lua_newtable(L);
  const int metamethods = lua_gettop(L);
  lua_newtable(L);
  const int methods = lua_gettop(L);
  for (const ClassInfo* c : chain) {
    for (const FunctionInfo& f : c->functions) {
      if (f.kind == FunctionKind::Constructor && c != &cls) continue;  // no inherited New
      PushFunction(L, f);
      if (IsMetamethod(f.name)) {
        lua_setfield(L, metamethods, f.name.c_str());
        continue;
      }
      if (f.kind == FunctionKind::Method) {
        lua_pushvalue(L, -1);
        lua_setfield(L, members, f.name.c_str());
        lua_pushvalue(L, -1);
        lua_setfield(L, methods, f.name.c_str());
      }
      lua_setfield(L, table, f.name.c_str());
    }
    for (const PropertyInfo& p : c->properties) {
      lua_pushlightuserdata(L, const_cast<PropertyInfo*>(&p));
      lua_setfield(L, p.kind == PropertyKind::Instance ? members : statics, p.name.c_str());
    }
  }

  // Lets functions that take a class (AddComponent, GetComponent) find its description.
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
  lua_setfield(L, table, "__hallshell_class");

  lua_createtable(L, 0, 3);
  lua_pushvalue(L, statics);
  lua_pushcclosure(L, ClassIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, statics);
  lua_pushcclosure(L, ClassNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushstring(L, cls.lua_name().c_str());
  lua_pushcclosure(L, ClassToString, 1);
  lua_setfield(L, -2, "__tostring");
  lua_setmetatable(L, table);

  if (cls.kind != ClassKind::Library) {
    lua_newtable(L);
    const int meta = lua_gettop(L);
    PushIndexFunction(L, methods, members);
    lua_setfield(L, meta, "__index");
    lua_pushvalue(L, members);
    lua_pushcclosure(L, InstanceNewIndex, 1);
    lua_setfield(L, meta, "__newindex");
    lua_pushcfunction(L, InstanceToString);
    lua_setfield(L, meta, "__tostring");
    lua_pushcfunction(L, InstanceEquals);
    lua_setfield(L, meta, "__eq");
    lua_pushcfunction(L, InstanceCollect);
    lua_setfield(L, meta, "__gc");
    if (cls.indexer) {
      lua_pushcfunction(L, InstanceLength);
      lua_setfield(L, meta, "__len");
    }
    // Metamethods the class binds itself (arithmetic, equality of values) replace the defaults.
    lua_pushnil(L);
    while (lua_next(L, metamethods)) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, meta);
    }
    lua_pushstring(L, cls.lua_name().c_str());
    lua_setfield(L, meta, "__name");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
    lua_pushvalue(L, meta);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
  }

  lua_pushvalue(L, table);
  lua_setfield(L, module, cls.name.c_str());
  lua_settop(L, module - 1);
}

// Every class of every registry by C++ type, for dynamic types and bases across registries.
std::unordered_map<std::type_index, const ClassInfo*>& AllClasses() {
  static std::unordered_map<std::type_index, const ClassInfo*> all;
  return all;
}

int ModuleRank(const std::string& module) {
  if (module.empty()) return 0;
  return module == "Quorlin" ? 2 : 1;
}

}  // namespace

Registry& Registry::Global() {
  static Registry* registry = [] {
    auto* r = new Registry();
    RunAreaRegistrations(*r);
    r->Complete();
    return r;
  }();
  return *registry;
}

ClassInfo& Registry::Add(std::type_index type, std::string name, std::string module,
                         ClassKind kind) {
  if (AllClasses().count(type)) throw std::logic_error("the class " + name + " is bound twice");
  auto info = std::make_unique<ClassInfo>(type);
  info->name = std::move(name);
  info->module = std::move(module);
  info->kind = kind;
  ClassInfo& added = *info;
  if (FindByLuaName(added.lua_name()))
    throw std::logic_error("two classes are bound as " + added.lua_name());
  by_type_[type] = &added;
  AllClasses()[type] = &added;
  classes_.push_back(std::move(info));
  return added;
}

void Registry::Complete() {
  for (auto& cls : classes_) {
    if (!cls->base_type) continue;
    const ClassInfo* base = AnyRegistryFind(*cls->base_type);
    if (!base) throw std::logic_error("the base class of " + cls->lua_name() + " is not bound");
    cls->base = base;
  }
}

const ClassInfo* Registry::AnyRegistryFind(std::type_index type) {
  auto it = AllClasses().find(type);
  return it == AllClasses().end() ? nullptr : it->second;
}

const ClassInfo* Registry::Find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::FindByLuaName(const std::string& lua_name) const {
  for (auto& cls : classes_)
    if (cls->lua_name() == lua_name) return cls.get();
  return nullptr;
}

void Registry::Install(lua_State* L) const {
  std::vector<const ClassInfo*> order;
  for (auto& cls : classes_) order.push_back(cls.get());
  std::stable_sort(order.begin(), order.end(), [](const ClassInfo* a, const ClassInfo* b) {
    return ModuleRank(a->module) < ModuleRank(b->module);
  });
  for (const ClassInfo* cls : order) InstallClass(L, *cls);
}

}  // namespace scripting::bind
