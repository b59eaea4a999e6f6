#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/script_host.h"
#include "scripting/bind/state.h"

struct lua_State;

namespace scripting::bind {

// The outcome of a call into Lua through a reference.
struct CallResult {
  enum class Status { Missing, Called, Failed };
  Status status = Status::Missing;
  std::string error;  // "message\nstack traceback: ..." when Failed

  bool called() const { return status == Status::Called; }
  bool failed() const { return status == Status::Failed; }
  bool missing() const { return status == Status::Missing; }
};

// A reference to one Lua value, held in the state's registry. Copies share the reference; it
// is released when the last copy goes, or at once for every copy by Release(). A reference
// whose state has closed reads as empty and is never used again.
class LuaRef {
 public:
  LuaRef() = default;
  // References the value at `index` of L's stack (nil gives an empty reference).
  static LuaRef FromStack(lua_State* L, int index);

  // Holds a value and its state is open.
  bool valid() const;
  explicit operator bool() const { return valid(); }
  // Pushes the value (nil when empty or released) and returns its Lua type.
  int Push(lua_State* L) const;
  // The state the value lives in, or nullptr.
  lua_State* state() const;
  void Release();
  // Whether both refer to the same Lua value (both empty counts as the same).
  bool operator==(const LuaRef& other) const;

 protected:
  struct Cell;
  std::shared_ptr<Cell> cell_;
  friend class LuaFunction;
};

// The name of a function the shell calls on script tables again and again ("Update" every
// frame). The name becomes a Lua string once per state, kept in that state's registry, so a call
// looks the function up without hashing the text each time. Use from the main thread (as all
// calls into Lua), typically as a constant: `const FieldName kUpdate{"Update"};`.
class FieldName {
 public:
  explicit FieldName(const char* text) : text_(text) {}
  FieldName(const FieldName&) = delete;
  FieldName& operator=(const FieldName&) = delete;

  const char* text() const { return text_; }
  // Pushes the name as a Lua string of the state `anchor` stands for.
  void Push(lua_State* L, const StateAnchor& anchor) const;

 private:
  const char* text_;
  mutable std::uint64_t cached_serial_ = 0;  // the state whose registry slot `cached_ref_` is
  mutable int cached_ref_ = 0;
};

// A reference to a Lua table, with calls of its functions by name.
class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  // Empty unless `ref` refers to a table.
  explicit LuaTable(LuaRef ref);

  // Looks `name` up in the table (afresh on every call) and, when it is a function, calls it
  // with `args` (the table itself is not passed). Missing when the table is empty or has no
  // such function; Failed with the message and traceback when the function raised an error.
  // With no arguments nothing is allocated.
  CallResult CallField(const char* name) const;
  CallResult CallField(const char* name, const core::ScriptValues& args) const;
  CallResult CallField(const FieldName& name) const;
  CallResult CallField(const FieldName& name, const core::ScriptValues& args) const;
};

// A Lua function handed to the shell. Its holder releases it by dropping it or by Release();
// a released function is never called again.
class LuaFunction : public core::ScriptFunction {
 public:
  explicit LuaFunction(LuaRef ref) : ref_(std::move(ref)) {}

  // Calls the function; an error is logged with its message and traceback and ends only this
  // call. Does nothing once released.
  void Call(const core::ScriptValues& args) override;
  // Calls the function and reports the outcome instead of logging it.
  CallResult Invoke(const core::ScriptValues& args) const;
  void Release() { ref_.Release(); }
  bool alive() const { return ref_.valid(); }
  const LuaRef& ref() const { return ref_; }

 private:
  LuaRef ref_;
};

}  // namespace scripting::bind
