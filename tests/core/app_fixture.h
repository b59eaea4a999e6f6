#pragma once

#include <gtest/gtest.h>

#include "app/composition.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/main_entry.h"
#include "engine/device.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "tests/core/fake_script_host.h"

namespace core_test {

// The first scene of the application with a fake Lua host registered before start-up.
// Network is reported unreachable unless a test says otherwise, so no content flow starts.
// The application goes with the fixture, which gives back every process-wide setting the start
// changed: the next test starts an application of its own.
class AppFixture : public testing::Test {
 protected:
  ~AppFixture() override { engine::World::Get().Shutdown(); }
  void StartApp(engine::Reachability network = engine::Reachability::NotReachable) {
    engine::Device::Get().set_reachability_override(network);
    host = engine::SceneObject::Create("GameManager");
    lua = host->AddComponent<FakeScriptHost>();
    core::AppFacade::Instance().AddManager("LuaManager", lua);
    app::ComposeShell();
    host->AddComponent<core::Main>();
  }
  void Frame() { loop.Step(1.0 / 30); }

  engine::ScopedDevice device;
  core::ScopedAppConst app_const;
  core::ScopedStartUp start_up;
  engine::Loop loop{engine::World::Get()};
  engine::SceneObject* host = nullptr;
  FakeScriptHost* lua = nullptr;
};

}  // namespace core_test
