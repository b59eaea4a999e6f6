#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

struct lua_State;

namespace engine {
class Component;
class Object;
class SceneObject;
}  // namespace engine

namespace scripting::bind {

using LuaCFunction = int (*)(lua_State*);
// The Lua type of a parameter or result as annotations write it ("integer", "Engine.Vector3").
// A function rather than a text because class names are known only once every area registered.
using TypeNameFn = std::string (*)();

// How instances of a bound class live in Lua.
enum class ClassKind {
  Library,  // no instances: a table of static members
  Object,   // engine objects, held weakly: a handle reads as destroyed once the object is gone
  Shared,   // plain objects shared between Lua and the shell (std::shared_ptr)
  Value,    // copied in and out (vectors, colours)
};

struct ParamDoc {
  std::string name;
  TypeNameFn type;
  bool optional = false;
};

// One callable form of a Lua function, for the generated annotations and reference.
struct SignatureDoc {
  std::vector<ParamDoc> params;
  TypeNameFn result = nullptr;  // nullptr: returns nothing
};

// One C++ callable behind a Lua function. Arguments are the stack slots first..first+count-1
// (self included for methods).
class Overload {
 public:
  virtual ~Overload();  // out of line: each overload class's destructor stays a call
  static constexpr int kNoFit = -1;
  // How arguments must match the parameter types: by type tag only, or also by the conversions
  // Lua's own library functions make (a numeric string for a number).
  enum class Match { Exact, Converting };
  // When the arguments fit this overload's parameter types: converts them, calls, pushes the
  // results and returns their number; C++ exceptions become Lua errors here. kNoFit, touching
  // nothing, when they do not fit.
  virtual int Call(lua_State* L, int first, int count, Match match) const = 0;
  // The Lua C function for a name bound to this overload alone: it calls the overload without
  // the overload loop and the virtual call. Its upvalues: the overload, then its FunctionInfo.
  virtual LuaCFunction LoneEntry() const = 0;

  // The first argument slot that does not fit this overload's parameters (read the converting
  // way) and the type expected there, for the error text; slot 0 when every argument fits or
  // the overload checks its arguments itself. Only called on the error path.
  struct Mismatch {
    int slot = 0;
    std::string expected;
  };
  virtual Mismatch FirstMismatch(lua_State* L, int first, int count) const;

  int min_args = 0;
  int max_args = 0;
  SignatureDoc doc;
};

enum class FunctionKind { Method, Static, Constructor };

// One Lua function: the overloads of one name, chosen by argument count and types.
struct FunctionInfo {
  std::string name;
  std::string qualified;  // "Class.Name", as error texts write it
  FunctionKind kind = FunctionKind::Static;
  std::vector<std::unique_ptr<Overload>> overloads;
  std::string doc;
};

// Reads or writes one property. Get pushes the value (1 result); Set reads the value at
// `value` and returns false when it does not fit the property's type.
class Accessor {
 public:
  virtual ~Accessor();
  virtual void Get(lua_State* L, int self) const = 0;
  virtual bool Set(lua_State* L, int self, int value) const = 0;
};

enum class PropertyKind { Instance, Static, Constant };

struct PropertyInfo {
  std::string name;
  std::string qualified;
  PropertyKind kind = PropertyKind::Instance;
  bool writable = false;
  TypeNameFn type = nullptr;
  std::unique_ptr<Accessor> access;
  std::string doc;
};

// Integer-keyed access to instances (byte arrays): obj[i] and obj[i] = v.
class Indexer {
 public:
  virtual ~Indexer() = default;
  // Pushes the element or raises a Lua error for an index out of range.
  virtual int Get(lua_State* L, int self, int key) const = 0;
  virtual int Set(lua_State* L, int self, int key, int value) const = 0;
  virtual int Length(lua_State* L, int self) const = 0;
  TypeNameFn element_type = nullptr;
};

// Everything known about one bound class: its Lua name, how instances live, its members.
struct ClassInfo {
  std::string name;
  std::string module;  // "" for the global namespace
  ClassKind kind = ClassKind::Library;
  std::type_index type;
  std::optional<std::type_index> base_type;
  const ClassInfo* base = nullptr;  // resolved once every area registered
  // Converts a pointer to this class into a pointer to its base class.
  void* (*to_base)(void*) = nullptr;
  // Object kind: the engine object as a pointer to this class, or nullptr when it is not one.
  void* (*from_object)(engine::Object*) = nullptr;
  // Value kind: the userdata size and how to destroy the value inside it.
  size_t value_size = 0;
  void (*destroy_value)(void*) = nullptr;
  // The instance as a std::any: T* for engine objects, std::shared_ptr<T> for shared
  // instances (from `keep`), a copy for values.
  std::any (*to_any)(void* ptr, const std::shared_ptr<void>& keep) = nullptr;
  // Components scripts may add with SceneObject:AddComponent(Class): adds a fresh one.
  engine::Component* (*add_component)(engine::SceneObject* go) = nullptr;
  // For engine operations that scripts may wait on with Yield(o): whether it is done.
  bool (*await_done)(void* ptr) = nullptr;
  // An optional text form for __tostring (the class name and identity otherwise).
  std::string (*to_string)(const void*) = nullptr;

  std::vector<FunctionInfo> functions;
  std::vector<PropertyInfo> properties;
  std::unique_ptr<Indexer> indexer;
  std::string doc;

  explicit ClassInfo(std::type_index t) : type(t) {}

  // "Engine.Vector3", or "Util" in the global namespace.
  std::string lua_name() const { return module.empty() ? name : module + "." + name; }
  bool IsA(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c == other) return true;
    return false;
  }
  // Converts `ptr`, a pointer to this class, into a pointer to `target` (an ancestor).
  void* CastTo(void* ptr, const ClassInfo* target) const {
    for (const ClassInfo* c = this; c && ptr; c = c->base) {
      if (c == target) return ptr;
      ptr = c->to_base ? c->to_base(ptr) : nullptr;
    }
    return nullptr;
  }
  FunctionInfo* FindFunction(const std::string& n) {
    for (auto& f : functions)
      if (f.name == n) return &f;
    return nullptr;
  }
  const PropertyInfo* FindProperty(const std::string& n) const {
    for (auto& p : properties)
      if (p.name == n) return &p;
    return nullptr;
  }
};

// The class bound for a C++ type, filled when the type is registered.
template <class T>
struct ClassSlot {
  static inline ClassInfo* info = nullptr;
};

}  // namespace scripting::bind
