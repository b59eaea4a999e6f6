/*
 * Ties each suspended Lua coroutine to an engine routine that resumes it when its wait ends. A
 * wait helper calls Suspend, which records the thread and its routine in suspended_ and yields.
 * WaitThenResume later calls ResumeFromEngine, which drops the entry and runs the coroutine
 * through Resume; StartCoroutine enters Resume directly. A coroutine without an entry is not
 * resumed from the engine.
 */
#include "scripting/coroutines.h"

#include <string>

#include "engine/log.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/bind/state.h"

namespace scripting {

using bind::LuaRef;
using bind::LuaState;

Coroutines::~Coroutines() {
  StopAll();
}

void Coroutines::Register(lua_State* L) {
  const luaL_Reg helpers[] = {
      {"WaitForSeconds", LuaWaitForSeconds},       {"WaitForFixedUpdate", LuaWaitForFixedUpdate},
      {"WaitForEndOfFrame", LuaWaitForEndOfFrame}, {"Yield", LuaYield},
      {"StartCoroutine", LuaStartCoroutine},       {"StopCoroutine", LuaStopCoroutine},
  };
  for (const luaL_Reg& helper : helpers) {
    // Each closure carries this object as its upvalue, which Self reads back, so the object must
    // stay at this address while scripts can call the helpers.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, helper.func, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, helper.name);
  }
}

void Coroutines::StopAll() {
  // Emptying the member first means that code run by StopRoutine finds no entries. The thread
  // references are released when the local map dies, so the Lua state must still be open.
  auto suspended = std::move(suspended_);
  suspended_.clear();
  for (auto& [co, entry] : suspended) owner_.StopRoutine(entry.wait);
}

Coroutines* Coroutines::Self(lua_State* L) {
  return static_cast<Coroutines*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int Coroutines::Suspend(lua_State* co, Wait wait, const char* helper) {
  // lua_pushthread returns nonzero for the main thread, which cannot yield.
  if (lua_pushthread(co)) {
    lua_pop(co, 1);
    return luaL_error(co, "%s can only wait inside a coroutine (see StartCoroutine)", helper);
  }
  // The reference keeps Lua from collecting the coroutine while it waits.
  LuaRef thread = LuaRef::FromStack(co, -1);
  lua_pop(co, 1);
  Forget(co);
  Suspended& entry = suspended_[co];
  entry.thread = std::move(thread);
  entry.wait = owner_.StartRoutine(WaitThenResume(std::move(wait), co));
  return lua_yield(co, 0);
}

// wait is taken by value so that it lives in the routine's frame across the co_await.
engine::Routine Coroutines::WaitThenResume(Wait wait, lua_State* co) {
  switch (wait.kind) {
    case engine::WaitKind::Seconds:
      co_await engine::Seconds{wait.seconds};
      break;
    case engine::WaitKind::FixedStep:
      co_await engine::FixedStep{};
      break;
    case engine::WaitKind::EndOfFrame:
      co_await engine::EndOfFrame{};
      break;
    case engine::WaitKind::Until:
      co_await engine::Until{wait.done};
      break;
    case engine::WaitKind::NextFrame:
      co_await engine::NextFrame{};
      break;
  }
  ResumeFromEngine(co);
}

void Coroutines::Forget(lua_State* co) {
  suspended_.erase(co);
}

bool Coroutines::Resume(lua_State* L, lua_State* co, int nargs) {
  const int status = lua_resume(co, nargs);
  if (status == LUA_YIELD) {
    lua_settop(co, 0);
    // A plain coroutine.yield() waits for the next frame, so a started coroutine never hangs.
    if (!suspended_.count(co)) {
      // No entry means that no helper called Suspend. A default Wait is NextFrame.
      lua_pushthread(co);
      suspended_[co].thread = LuaRef::FromStack(co, -1);
      lua_pop(co, 1);
      suspended_[co].wait = owner_.StartRoutine(WaitThenResume(Wait{}, co));
    }
    return true;
  }
  if (status == 0) {
    lua_settop(co, 0);
    return true;
  }
  const std::string message = LuaState::ErrorText(co);
  // Taken from co, whose stack is still intact after the error, but pushed on L for the caller.
  luaL_traceback(L, co, message.c_str(), 0);
  return false;
}

void Coroutines::ResumeFromEngine(lua_State* co) {
  auto it = suspended_.find(co);
  if (it == suspended_.end()) return;
  LuaRef keep = std::move(it->second.thread);  // keeps the coroutine alive while it runs
  // Erased before resuming, because the coroutine may suspend again and add a new entry under the
  // same key.
  suspended_.erase(it);
  lua_State* L = keep.state();
  if (!L) return;
  if (!Resume(L, co, 0)) {
    engine::Log::Error("a Lua coroutine failed: " + LuaState::ErrorText(L));
    lua_pop(L, 1);
  }
}

int Coroutines::LuaWaitForSeconds(lua_State* L) {
  const double seconds = luaL_checknumber(L, 1);
  return Self(L)->Suspend(L, Wait{engine::WaitKind::Seconds, seconds, nullptr}, "WaitForSeconds");
}

int Coroutines::LuaWaitForFixedUpdate(lua_State* L) {
  return Self(L)->Suspend(L, Wait{engine::WaitKind::FixedStep, 0, nullptr}, "WaitForFixedUpdate");
}

int Coroutines::LuaWaitForEndOfFrame(lua_State* L) {
  return Self(L)->Suspend(L, Wait{engine::WaitKind::EndOfFrame, 0, nullptr}, "WaitForEndOfFrame");
}

// Yield(o): an engine operation bound as awaitable waits until it is done; anything else waits
// for the next frame.
int Coroutines::LuaYield(lua_State* L) {
  Wait wait;
  bind::Handle* h = bind::ToHandle(L, 1);
  const bind::ClassInfo* awaitable = nullptr;
  // Walks up the base classes to the nearest one that has await_done.
  if (h && bind::HandleAlive(h))
    for (const bind::ClassInfo* c = h->cls; c && !awaitable; c = c->base)
      if (c->await_done) awaitable = c;
  if (awaitable) {
    LuaRef operation = LuaRef::FromStack(L, 1);  // kept alive by the wait
    auto* done = awaitable->await_done;
    // await_done expects a pointer to the class that defines it, so the handle's pointer is cast
    // to that base.
    void* target = h->cls->CastTo(h->ptr, awaitable);
    wait.kind = engine::WaitKind::Until;
    wait.done = [operation, done, target] { return !operation.valid() || done(target); };
  }
  return Self(L)->Suspend(L, std::move(wait), "Yield");
}

int Coroutines::LuaStartCoroutine(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const int nargs = lua_gettop(L) - 1;
  lua_State* co = lua_newthread(L);
  lua_insert(L, 1);  // the coroutine, returned below
  // Moves the function and its arguments: for f, a, b, nargs is 2 and three values move, leaving
  // the coroutine alone on L.
  lua_xmove(L, co, nargs + 1);
  if (!Self(L)->Resume(L, co, nargs)) return lua_error(L);
  lua_settop(L, 1);
  return 1;
}

int Coroutines::LuaStopCoroutine(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  if (!co) return 0;
  Coroutines* self = Self(L);
  auto it = self->suspended_.find(co);
  if (it == self->suspended_.end()) return 0;
  // Copied out because erasing the entry invalidates the iterator.
  engine::RoutineHandle wait = it->second.wait;
  self->suspended_.erase(it);
  self->owner_.StopRoutine(wait);
  return 0;
}

}  // namespace scripting
