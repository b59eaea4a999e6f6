#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/facade.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "scripting/behaviours/script_value.h"
#include "scripting/lua_manager.h"
#include "tests/support/temp_dir.h"

namespace behaviours_test {

// A running Lua host ("LuaManager" on the manager host) with the recorder scripts loaded
// (data/recorder.lua): "ObjectBase" hands out tables that journal every call they receive.
// Frames are one fixed step long.
class BehaviourTest : public testing::Test {
 protected:
  BehaviourTest() {
    world.clock().set_fixed_delta_time(1.0 / 30);
    engine::SceneObject::Create("GameManager");
    lua = core::AppFacade::Instance().AddManager<scripting::LuaManager>("LuaManager");
    Run(testing_support::ReadFile(HALLSHELL_TEST_DATA "/recorder.lua"));
  }
  ~BehaviourTest() override {
    world.LoadScene(0, {});
    engine::Input::Get().Reset();
  }

  void Run(const std::string& code) { lua->state()->Run(code, "=test"); }
  core::ScriptValues Call(const std::string& function, const core::ScriptValues& args = {}) {
    return lua->CallFunction(function, args).value_or(core::ScriptValues{});
  }
  // Makes `value` the Lua global `name`.
  void SetGlobal(const std::string& name, const core::ScriptValue& value) {
    Call("SetGlobal", {name, value});
  }
  template <class T>
  void SetGlobal(const std::string& name, T* object) {
    SetGlobal(name, scripting::ObjectValue(object));
  }
  // The journal's lines since the last call.
  std::vector<std::string> Take() {
    const auto text = std::get<std::string>(Call("TakeJournal").at(0));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The boolean a Lua function returns for one text argument.
  bool Ask(const std::string& function, const std::string& argument) {
    return std::get<bool>(Call(function, {argument}).at(0));
  }
  // Whether anything was logged at `level`.
  bool Logged(engine::LogLevel level) {
    for (const auto& line : log->Lines())
      if (line.level == level) return true;
    return false;
  }
  void Frame() { loop.Step(1.0 / 30); }

  template <class T>
  T* Make(const std::string& name, bool active = true) {
    auto* object = engine::SceneObject::Create(name);
    object->SetActive(active);
    return object->AddComponent<T>();
  }

  engine::ScopedLogCapture log;
  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  scripting::LuaManager* lua = nullptr;
};

}  // namespace behaviours_test
