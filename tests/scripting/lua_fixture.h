#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/bind/state.h"
#include "tests/support/lua_eval.h"

namespace scripting_test {

// A Lua state with every bound class, and helpers to run code and read results. What the
// scripts made in the scene goes with the fixture, while their state is still there.
class LuaFixture : public testing::Test {
 protected:
  LuaFixture() { lua.InstallBindings(); }
  ~LuaFixture() override { engine::World::Get().Shutdown(); }

  lua_State* L() { return lua.L(); }
  void Run(const std::string& code) { lua.Run(code, "test"); }
  // The error text of running `code`, or "" when it succeeded.
  std::string ErrorOf(const std::string& code) { return testing_support::LuaErrorOf(lua, code); }
  // The value of a Lua expression, converted with Stack<T>.
  template <class T>
  T Eval(const std::string& expression) {
    Run("__result = " + expression);
    lua_getglobal(L(), "__result");
    EXPECT_TRUE(scripting::bind::Stack<T>::Fits(L(), -1)) << expression;
    T value = scripting::bind::Stack<T>::Get(L(), -1);
    lua_pop(L(), 1);
    return value;
  }
  void Frame() { loop.Step(1.0 / 30); }

  scripting::bind::LuaState lua;
  engine::Loop loop{engine::World::Get()};
};

}  // namespace scripting_test
