#include "app/composition.h"

#include "assets/resource_manager.h"
#include "content/lobby_content.h"
#include "content/lua_game_manager.h"
#include "content/thread_manager.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/loom.h"
#include "core/startup_command.h"
#include "net/multi_network_manager.h"
#include "platform/platform_manager.h"
#include "platform/platform_message_manager.h"
#include "scripting/lua_manager.h"
#include "scripting/timer_manager.h"

namespace app {

void ComposeShell() {
  using core::AppFacade;
  using core::SupplyManagerCreator;
  SupplyManagerCreator(
      "Loom", [](AppFacade& f) -> engine::Component* { return f.AddManager<core::Loom>("Loom"); });
  SupplyManagerCreator("PlatformMessageManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<platform::PlatformMessageManager>("PlatformMessageManager");
  });
  SupplyManagerCreator("LuaManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<scripting::LuaManager>("LuaManager");
  });
  SupplyManagerCreator("TimeManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<scripting::TimerManager>("TimeManager");
  });
  SupplyManagerCreator("MultiNetworkManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<net::MultiNetworkManager>("MultiNetworkManager");
  });
  SupplyManagerCreator("ResourceManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<assets::ResourceManager>("ResourceManager");
  });
  SupplyManagerCreator("ThreadManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<content::ThreadManager>("ThreadManager");
  });
  SupplyManagerCreator("LuaGameManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<content::LuaGameManager>("LuaGameManager");
  });
  SupplyManagerCreator("GameManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<core::GameManager>("GameManager");
  });
  SupplyManagerCreator("PlatformManager", [](AppFacade& f) -> engine::Component* {
    return f.AddManager<platform::PlatformManager>("PlatformManager");
  });
  core::GameManager::SetContentFlowFactory(content::MakeLobbyContent);
}

}  // namespace app
