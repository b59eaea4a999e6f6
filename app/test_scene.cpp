#include "app/test_scene.h"

#include "app/composition.h"
#include "content/template_components.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/startup_command.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_layout.h"
#include "net/net_simulator.h"
#include "scripting/lua_loader.h"
#include "scripting/lua_manager.h"

namespace app {
namespace {

constexpr int kUiLayer = 5;

// The simulator's panel, a strip at the bottom of the screen over the game: the text field, and
// a button per action with its caption ("Background/inputText", "Background/autoPackage", ...).
void BuildSimulatorPanel() {
  auto* panel = engine::SceneObject::Create("NetSimulator");
  panel->SetActive(false);
  panel->layer = kUiLayer;
  panel->AddComponent<engine::Canvas>()->sorting_order = 100;
  panel->AddComponent<engine::CanvasScaler>();
  auto* strip = engine::SceneObject::Create("Background", &panel->transform());
  strip->layer = kUiLayer;
  auto* layout = strip->AddComponent<engine::RectLayout>();
  layout->anchor_min = layout->anchor_max = {0.5f, 0.0f};
  layout->pivot = {0.5f, 0.0f};
  layout->anchored_position = {0, 12};
  layout->size_offset = {520, 170};
  strip->AddComponent<engine::Image>()->color = {0.05f, 0.06f, 0.1f, 0.85f};

  auto* simulator = panel->AddComponent<net::NetSimulator>();
  // Placed from the strip's centre.
  simulator->inputText =
      engine::CreateInputField(*strip, "inputText", "命令或 Lua 代码", {0, 50}, {480, 34});
  auto button = [strip](const char* name, const char* caption, glm::vec2 at) {
    return engine::CreateButton(*strip, name, caption, at, {160, 34});
  };
  simulator->updateUser = button("updateUser", "用户进入", {-170, 0});
  simulator->autoPackage = button("autoPackage", "自动发包", {0, 0});
  simulator->specilPackage = button("specilPackage", "指定包", {170, 0});
  simulator->appendPackage = button("appendPackage", "追加包", {-85, -50});
  simulator->doLuaString = button("doLuaString", "执行Lua", {85, -50});
  panel->SetActive(true);
}

}  // namespace

engine::SceneObject* BuildTestScene(const std::string& space) {
  ComposeShell();
  // Templates from the space's bundles are built with every component type, as in the hall.
  content::InstallBuiltinTemplates();
  net::TestScene::GameSpaceName = space;
  // The script writer's own files, as the editor reads them: no script bundles.
  core::AppConst::LuaBundleMode = false;
  auto* host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
  auto& facade = core::AppFacade::Instance();
  for (const core::ManagerEntry& entry : core::ManagerRegistry())
    if (entry.create && entry.name != "GameManager") entry.create(facade, entry.name);
  auto* lua = facade.GetManager<scripting::LuaManager>("LuaManager");
  if (!lua) return host;
  lua->script_loader()->AddSearchTree(engine::Paths::Get().data_folder() + "/" + space + "/lua");
  engine::Log::Info("test scene: " + space + " runs without the hall and without servers");
  lua->InitStart(space, [lua, space] {
    core::GameManager::initialize = true;
    lua->DoFile(space + "/" + space);
    BuildSimulatorPanel();
  });
  return host;
}

}  // namespace app
