#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/util.h"
#include "engine/device.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/lua_manager.h"
#include "tests/support/lua_eval.h"
#include "tests/support/temp_dir.h"

namespace scripting_test {

// A Lua host on a manager host object, with the data folder in a temporary folder. Loose
// scripts go under FrameworkRoot/Lua/, bundles under the data path. The host and everything
// else in the scene go with the fixture.
class HostFixture : public testing::Test {
 protected:
  core::ScopedAppConst app_const;
  engine::ScopedDevice device;
  core::ScopedStartUp start_up;  // the game manager's class-wide flags, when a test makes one
  engine::ScopedPaths paths;

  HostFixture() {
    engine::Paths::Get().set_data_folder(dir.str());
    engine::Paths::Get().set_persistent_folder(dir.str());
  }
  ~HostFixture() override { engine::World::Get().Shutdown(); }

  scripting::LuaManager* CreateHost(bool bundle_mode = false) {
    core::AppConst::LuaBundleMode = bundle_mode;
    host = engine::SceneObject::Create("GameManager");
    engine::World::Get().KeepAlive(host);
    lua = host->AddComponent<scripting::LuaManager>();
    core::AppFacade::Instance().AddManager("LuaManager", lua);
    return lua;
  }
  // A loose script below FrameworkRoot + "/Lua/".
  void Script(const std::string& relative, const std::string& text) {
    dir.Write("LuaScripts/Lua/" + relative, text);
  }
  // A bundle file below the data path holding text entries.
  void Bundle(const std::string& relative,
              const std::vector<std::pair<std::string, std::string>>& texts) {
    engine::BundleWriter writer;
    for (const auto& [name, text] : texts)
      writer.Add(engine::AssetKind::Text, name, std::vector<uint8_t>(text.begin(), text.end()));
    const auto bytes = writer.Finish();
    dir.Write("trq/" + relative, std::string(bytes.begin(), bytes.end()));
  }
  void Run(const std::string& code) { testing_support::RunLua(*lua->state(), code); }
  template <class T>
  T Eval(const std::string& expression) {
    return testing_support::EvalLua<T>(*lua->state(), expression);
  }
  void Frame() { loop.Step(1.0 / 30); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  testing_support::TempDir dir;
  engine::Loop loop{engine::World::Get()};
  // Plain pointers that stay null until CreateHost; the fixture does not delete them.
  engine::SceneObject* host = nullptr;
  scripting::LuaManager* lua = nullptr;
};

}  // namespace scripting_test
