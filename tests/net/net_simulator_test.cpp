// The network simulator's panel against the real Lua host: each button reaches its function of
// the scripts' "NetSimulator" module, and the data file is found by the test scene's space.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "net/net_simulator.h"
#include "scripting/lua_manager.h"
#include "tests/support/lua_eval.h"
#include "tests/support/temp_dir.h"

namespace {

using net::NetSimulator;

// The module the scripts would provide: it records every call as "function(arguments)".
constexpr const char* kRecordingModule = R"lua(
  calls = {}
  package.preload.NetSimulator = function()
    NetSimulator = {}
    for _, name in ipairs({"init", "updateUser", "dispatch", "autoDispatch", "appendPackage",
                           "doLuaString"}) do
      NetSimulator[name] = function(...)
        local parts = {}
        for i = 1, select("#", ...) do parts[#parts + 1] = tostring(select(i, ...)) end
        calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
      end
    end
    return NetSimulator
  end
)lua";

class NetSimulatorTest : public testing::Test {
 protected:
  engine::ScopedPaths paths;
  net::ScopedTestScene test_scene;
  NetSimulatorTest() {
    engine::Paths::Get().set_data_folder(temp.path().string());
    net::TestScene::GameSpaceName = "Lobby";
    auto* host = engine::SceneObject::Create("GameManager");
    engine::World::Get().KeepAlive(host);
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    lua = facade.AddManager<scripting::LuaManager>("LuaManager");
    testing_support::RunLua(*lua->state(), kRecordingModule);
  }
  ~NetSimulatorTest() override { engine::World::Get().Shutdown(); }

  // The panel as a scene lays it out: five buttons and a text field, all assigned unless left out.
  NetSimulator* MakePanel(const std::string& unassigned = "") {
    auto* panel = engine::SceneObject::Create("Simulator");
    panel->SetActive(false);
    auto* simulator = panel->AddComponent<NetSimulator>();
    simulator->packageIndex = 3;
    simulator->cmdName = "deal";
    auto button = [&](const char* name) -> engine::Button* {
      auto* child = engine::SceneObject::Create(name, &panel->transform());
      buttons[name] = child->AddComponent<engine::Button>();
      return name == unassigned ? nullptr : buttons[name];
    };
    simulator->updateUser = button("updateUser");
    simulator->autoPackage = button("autoPackage");
    simulator->specilPackage = button("specilPackage");
    simulator->appendPackage = button("appendPackage");
    simulator->doLuaString = button("doLuaString");
    field = engine::SceneObject::Create("inputText", &panel->transform())
                ->AddComponent<engine::InputField>();
    field->set_text("typed text");
    simulator->inputText = field;
    panel->SetActive(true);
    loop.Step(1.0 / 30);
    return simulator;
  }

  std::vector<std::string> Calls() {
    return testing_support::EvalLua<std::vector<std::string>>(*lua->state(), "calls");
  }

  testing_support::TempDir temp;
  engine::ScopedLogCapture log;
  engine::Loop loop{engine::World::Get()};
  scripting::LuaManager* lua = nullptr;
  std::map<std::string, engine::Button*> buttons;
  engine::InputField* field = nullptr;
};

TEST_F(NetSimulatorTest, TheDataFileIsNamedAfterTheTestScenesSpace) {
  // The space name appears twice, as a folder and as the start of the file name.
  EXPECT_EQ(NetSimulator::DataFilePath(),
            temp.path().string() + "/Art/Lobby/Config/LobbySimulatorData.lua");
}

TEST_F(NetSimulatorTest, AtStartTheModuleIsRequiredAndGivenTheDataFile) {
  // Must be written before MakePanel, which already runs the start that reads it.
  temp.Write("Art/Lobby/Config/LobbySimulatorData.lua", "return { deal = {} }");
  MakePanel();
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "NetSimulator Awake Simulator"));
  // The argument is the file's text, not the table it describes: init receives the source and
  // nothing has evaluated it.
  EXPECT_THAT(Calls(), testing::ElementsAre("init(return { deal = {} })"));
}

TEST_F(NetSimulatorTest, AMissingDataFileOnlyLogsAndTheButtonsStillForward) {
  MakePanel();
  EXPECT_TRUE(log->Contains("simulatorFile is not found:" + NetSimulator::DataFilePath()));
  for (const char* name :
       {"updateUser", "specilPackage", "autoPackage", "appendPackage", "doLuaString"})
    buttons[name]->Press();
  // No init comes first, so a missing file means init is not called at all. The dispatch arguments
  // are cmdName and packageIndex as MakePanel set them, and the last two calls carry the text of
  // the input field.
  EXPECT_THAT(Calls(),
              testing::ElementsAre("updateUser(enter)", "dispatch(deal,3)", "autoDispatch()",
                                   "appendPackage(typed text)", "doLuaString(typed text)"));
}

TEST_F(NetSimulatorTest, AnUnassignedButtonIsSkippedAndTheOthersStillWork) {
  MakePanel("autoPackage");
  // This press reaches no function, because the panel was never given the button. Only the next
  // one is recorded.
  buttons["autoPackage"]->Press();
  buttons["updateUser"]->Press();
  EXPECT_THAT(Calls(), testing::ElementsAre("updateUser(enter)"));
}

TEST_F(NetSimulatorTest, AnErrorInTheModuleIsLoggedAndTheNextClickStillArrives) {
  MakePanel();
  // Replaced after MakePanel, since the global NetSimulator table exists only once the panel has
  // required the module. The new function raises an error instead of recording, so the failed
  // click leaves no entry in the calls.
  testing_support::RunLua(*lua->state(), "NetSimulator.dispatch = function() error('no such') end");
  buttons["specilPackage"]->Press();
  buttons["updateUser"]->Press();
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "no such"));
  EXPECT_THAT(Calls(), testing::ElementsAre("updateUser(enter)"));
}

}  // namespace
