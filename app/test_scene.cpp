/*
 * Starts one game space's scripts directly, with a panel of buttons to drive the network
 * simulator. BuildTestScene registers and creates the managers, adds the space's script folder to
 * the loader and starts Lua. The rest happens in the callback given to InitStart: it marks the
 * game as initialized, runs the entry script and only then builds the panel.
 */
#include "app/test_scene.h"

#include "app/composition.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/startup_command.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "net/net_simulator.h"
#include "scripting/lua_loader.h"
#include "scripting/lua_manager.h"

namespace app {
namespace {

// The simulator's panel: a button per action with its caption, and the text field.
void BuildSimulatorPanel() {
  auto* panel = engine::SceneObject::Create("NetSimulator");
  // Kept inactive until the buttons and the text field are assigned, so the simulator never
  // becomes active half wired.
  panel->SetActive(false);
  auto* simulator = panel->AddComponent<net::NetSimulator>();
  auto button = [panel](const char* name, const char* caption) {
    auto* object = engine::SceneObject::Create(name, &panel->transform());
    engine::SceneObject::Create("Text", &object->transform())
        ->AddComponent<engine::TextLabel>()
        ->text = caption;
    return object->AddComponent<engine::Button>();
  };
  simulator->updateUser = button("updateUser", "用户进入");
  simulator->autoPackage = button("autoPackage", "自动发包");
  simulator->specilPackage = button("specilPackage", "指定包");
  simulator->appendPackage = button("appendPackage", "追加包");
  simulator->doLuaString = button("doLuaString", "执行Lua");
  simulator->inputText = engine::SceneObject::Create("inputText", &panel->transform())
                             ->AddComponent<engine::TextLabel>();
  panel->SetActive(true);
}

}  // namespace

engine::SceneObject* BuildTestScene(const std::string& space) {
  ComposeShell();
  net::TestScene::GameSpaceName = space;
  // The script writer's own files, as the editor reads them: no script bundles.
  core::AppConst::LuaBundleMode = false;
  auto* host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
  auto& facade = core::AppFacade::Instance();
  // Entries without a creator are passed over.
  for (const core::ManagerEntry& entry : core::ManagerRegistry())
    if (entry.create && entry.name != "GameManager") entry.create(facade, entry.name);
  auto* lua = facade.GetManager<scripting::LuaManager>("LuaManager");
  if (!lua) return host;
  lua->script_loader()->AddSearchTree(engine::Paths::Get().data_folder() + "/" + space + "/lua");
  engine::Log::Info("test scene: " + space + " runs without the hall and without servers");
  // The space name is captured by copy, so the callback does not depend on the caller's string.
  lua->InitStart(space, [lua, space] {
    // With no game manager created here, this flag is set by hand; RunPlayer reads it to decide
    // whether a test scene started.
    core::GameManager::initialize = true;
    // A space named "Demo" runs the script "Demo/Demo".
    lua->DoFile(space + "/" + space);
    BuildSimulatorPanel();
  });
  return host;
}

}  // namespace app
