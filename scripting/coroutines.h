#pragma once

#include <unordered_map>

#include "engine/component.h"
#include "engine/routine.h"
#include "scripting/bind/ref.h"

struct lua_State;

namespace scripting {

// The Lua coroutine helpers, on the engine's waits: "WaitForSeconds"(t), "WaitForFixedUpdate"(),
// "WaitForEndOfFrame"() and "Yield"(o) suspend the calling coroutine until the engine's wait is
// over; "StartCoroutine"(f, ...) creates and starts a coroutine and returns it;
// "StopCoroutine"(co) cancels the wait co is suspended on, so it is never resumed. The waits are
// routines of the owning behaviour and stop with it.
class Coroutines {
 public:
  explicit Coroutines(engine::Behaviour& owner) : owner_(owner) {}
  ~Coroutines();
  Coroutines(const Coroutines&) = delete;
  Coroutines& operator=(const Coroutines&) = delete;

  // Registers the six global functions in `L`.
  void Register(lua_State* L);
  // Cancels every wait (before the state closes).
  void StopAll();
  size_t suspended_count() const { return suspended_.size(); }

  // What a coroutine waits for; `done` is an engine operation queried once per frame (Yield).
  struct Wait {
    engine::WaitKind kind = engine::WaitKind::NextFrame;
    double seconds = 0;
    std::function<bool()> done;
  };

 private:
  struct Suspended {
    scripting::bind::LuaRef thread;
    engine::RoutineHandle wait;
  };

  // Suspends the running coroutine `co` on `wait`; the result of the Lua C function.
  int Suspend(lua_State* co, Wait wait, const char* helper);
  engine::Routine WaitThenResume(Wait wait, lua_State* co);
  // Resumes `co` with `nargs` values on its stack. Returns false with the message and the
  // coroutine's traceback pushed on `L` when the coroutine raised an error.
  bool Resume(lua_State* L, lua_State* co, int nargs);
  void ResumeFromEngine(lua_State* co);
  void Forget(lua_State* co);

  static Coroutines* Self(lua_State* L);
  static int LuaWaitForSeconds(lua_State* L);
  static int LuaWaitForFixedUpdate(lua_State* L);
  static int LuaWaitForEndOfFrame(lua_State* L);
  static int LuaYield(lua_State* L);
  static int LuaStartCoroutine(lua_State* L);
  static int LuaStopCoroutine(lua_State* L);

  engine::Behaviour& owner_;
  std::unordered_map<lua_State*, Suspended> suspended_;
};

}  // namespace scripting
