#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "core/script_host.h"

struct lua_State;

namespace scripting::bind {

// A Lua error that reached the shell: the Lua message followed by the stack traceback.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The liveness of one Lua state, shared with every reference into it, so a reference that
// outlives the state, or is dropped on another thread, never touches the state.
class StateAnchor {
 public:
  StateAnchor(lua_State* L, int traceback_ref);
  // The state, or nullptr once it is closed.
  lua_State* state() const { return L_; }
  // Tells this state from every other state of the process, also one opened later at the same
  // address.
  std::uint64_t serial() const { return serial_; }
  // The registry reference of the message handler that adds the traceback.
  int traceback_ref() const { return traceback_ref_; }
  bool OnOwnerThread() const { return std::this_thread::get_id() == thread_; }
  void Closed() { L_ = nullptr; }

 private:
  lua_State* L_;
  int traceback_ref_;
  std::thread::id thread_;
  std::uint64_t serial_;
};

// One Lua state with the standard libraries, the shell's error handling and, once installed,
// the bound classes. Every call into Lua made by the shell goes through here or through the
// references of ref.h.
class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return L_; }
  const std::shared_ptr<StateAnchor>& anchor() const { return anchor_; }
  // The LuaState that owns `L` (the main state or one of its coroutines), or nullptr.
  static LuaState* From(lua_State* L);
  static std::shared_ptr<StateAnchor> AnchorOf(lua_State* L);

  // Registers every bound class of Registry::Global() (all areas) into this state.
  void InstallBindings();

  // Compiles and runs a chunk. Throws ScriptError with message and traceback.
  void Run(std::string_view code, const std::string& chunk_name);
  // Calls the global function `name`, or with a dotted name ("Table.Function", more levels
  // allowed) that function of that table. nullopt, calling nothing, when there is no such
  // function. Throws ScriptError when the function raises an error.
  std::optional<core::ScriptValues> CallByName(std::string_view name,
                                               const core::ScriptValues& args);

  // Low level, for code that works on the stack (stack.h): calls the function below `nargs`
  // arguments in protected mode with the traceback handler. Returns true on success with the
  // results on the stack; on failure false with "message\nstack traceback: ..." on the stack.
  static bool ProtectedCall(lua_State* L, int nargs, int nresults);
  // The same with the message handler already on the stack at `handler`, below the function.
  static bool CallWithHandler(lua_State* L, int nargs, int nresults, int handler);
  // Pushes the global or dotted-name value, or nil, and returns its Lua type; -1 with the error
  // text pushed when an __index metamethod on the way raised an error.
  static int PushByName(lua_State* L, std::string_view name);
  // Pushes t[key] for the table at `index` as Lua would read it (raw field, then the __index
  // chain), running a metamethod function in protected mode: no error can escape unprotected.
  // Anything but a table reads as nil. False, with the error text pushed, when it raised.
  static bool GetField(lua_State* L, int index, std::string_view key);
  static constexpr int kMaxIndexChain = 100;
  // The error text on top of the stack after a failed call.
  static std::string ErrorText(lua_State* L);

  // How deep shell-initiated calls into Lua may nest (a script that calls the shell that calls
  // the script ...) before the innermost one fails with an error instead of exhausting the
  // native stack.
  static constexpr int kMaxCallDepth = 160;

  void Close();
  bool closed() const { return L_ == nullptr; }

 private:
  lua_State* L_;
  std::shared_ptr<StateAnchor> anchor_;
};

}  // namespace scripting::bind
