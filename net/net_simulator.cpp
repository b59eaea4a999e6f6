#include "net/net_simulator.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/util.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene_object.h"

namespace net {
namespace {

constexpr const char* kModule = "NetSimulator";

// A by-name call into the scripts; an error in them is logged and ends only this call.
void Call(const std::string& module, const std::string& function, const core::ScriptValues& args) {
  try {
    core::Util::CallMethod(module, function, args);
  } catch (const std::exception& e) {
    engine::Log::Error("NetSimulator: " + (module.empty() ? function : module + "." + function) +
                       " failed: " + e.what());
  }
}

}  // namespace

std::string NetSimulator::DataFilePath() {
  const std::string& space = TestScene::GameSpaceName;
  return engine::Paths::Get().data_folder() + "/Art/" + space + "/Config/" + space +
         "SimulatorData.lua";
}

void NetSimulator::OnCreate() {
  engine::Log::Info("NetSimulator Awake " + scene_object()->name());
  Bind(updateUser, "updateUser", &NetSimulator::UserOperate);
  Bind(specilPackage, "dispatch", &NetSimulator::Package);
  Bind(autoPackage, "autoDispatch", &NetSimulator::NoArguments);
  Bind(appendPackage, "appendPackage", &NetSimulator::InputText);
  Bind(doLuaString, "doLuaString", &NetSimulator::InputText);
}

void NetSimulator::Bind(const engine::Ref<engine::Button>& button, const char* function,
                        core::ScriptValues (NetSimulator::*arguments)() const) {
  engine::Button* target = button.get();
  if (!target) return;
  // The arguments are built at click time, so a click sends the current field values, not those at
  // binding. A Ref that yields null skips the call.
  target->onClick.AddListener([self = engine::Ref<NetSimulator>(this), function, arguments] {
    if (NetSimulator* simulator = self.get()) Call(kModule, function, (simulator->*arguments)());
  });
}

core::ScriptValues NetSimulator::InputText() const {
  engine::InputField* field = inputText.get();
  return {field ? field->text() : std::string()};
}

void NetSimulator::OnFirstFrame() {
  // The module name is empty because require is a Lua global. It has to come before init, which
  // belongs to the loaded module; if it fails, the steps below still run.
  Call("", "require", {std::string(kModule)});
  const std::string path = DataFilePath();
  std::ifstream file(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path) || !file) {
    engine::Log::Warning("simulatorFile is not found:" + path);
    return;
  }
  std::ostringstream text;
  text << file.rdbuf();
  // An empty file still reaches init, as an empty string.
  Call(kModule, "init", {text.str()});
}

}  // namespace net
