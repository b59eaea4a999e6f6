#pragma once

#include <cstdint>
#include <string>

#include "core/script_host.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/scoped_values.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace net {

// The developer test scene (hallshell --test-scene SPACE) runs one game space without the hall.
struct TestScene {
  // The space under test.
  static inline std::string GameSpaceName;
};

// The space under test, given back when the object goes (see ScopedValues).
using ScopedTestScene = engine::ScopedValues<&TestScene::GameSpaceName>;

// The network simulator's panel: a developer tool for running game scripts without a server.
// Each button forwards to a function of the Lua module "NetSimulator", which feeds recorded or
// typed commands to the game scripts; the panel itself holds no networking logic.
class NetSimulator final : public engine::Behaviour {
 public:
  std::int32_t packageIndex = 0;
  std::string cmdName;
  std::string userOperate = "enter";
  engine::Ref<engine::Button> updateUser;
  engine::Ref<engine::Button> autoPackage;
  engine::Ref<engine::Button> specilPackage;
  engine::Ref<engine::Button> appendPackage;
  engine::Ref<engine::Button> doLuaString;
  engine::Ref<engine::InputField> inputText;

  // "{data folder}/Art/{space}/Config/{space}SimulatorData.lua" for the test scene's space.
  static std::string DataFilePath();

 protected:
  // Logs "NetSimulator Awake <name>" and binds every assigned button to its module function.
  void OnCreate() override;
  // Requires the module and hands it the data file's text, when there is one.
  void OnFirstFrame() override;

 private:
  void Bind(const engine::Ref<engine::Button>& button, const char* function,
            core::ScriptValues (NetSimulator::*arguments)() const);
  core::ScriptValues NoArguments() const { return {}; }
  core::ScriptValues UserOperate() const { return {userOperate}; }
  core::ScriptValues Package() const { return {cmdName, static_cast<double>(packageIndex)}; }
  core::ScriptValues InputText() const;
};

}  // namespace net
