#include "core/startup_command.h"

#include "assets/resource_manager.h"
#include "content/lua_game_manager.h"
#include "content/thread_manager.h"

#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/loom.h"
#include "engine/log.h"
#include "net/multi_network_manager.h"
#include "scripting/lua_manager.h"
#include "scripting/timer_manager.h"

namespace core {
namespace {
template <class T>
engine::Component* Create(AppFacade& facade, const char* name) {
  return facade.AddManager<T>(name);
}
}  // namespace

const std::vector<ManagerEntry>& ManagerRegistry() {
  static const std::vector<ManagerEntry> registry = {
      {"Loom", [](AppFacade& f) { return Create<Loom>(f, "Loom"); }},
      {"PlatformMessageManager", nullptr},
      {"LuaManager", [](AppFacade& f) { return Create<scripting::LuaManager>(f, "LuaManager"); }},
      {"PanelManager", nullptr},
      {"SoundManager", nullptr},
      {"TimeManager",
       [](AppFacade& f) { return Create<scripting::TimerManager>(f, "TimeManager"); }},
      {"MultiNetworkManager",
       [](AppFacade& f) { return Create<net::MultiNetworkManager>(f, "MultiNetworkManager"); }},
      {"ResourceManager",
       [](AppFacade& f) { return Create<assets::ResourceManager>(f, "ResourceManager"); }},
      {"ThreadManager",
       [](AppFacade& f) { return Create<content::ThreadManager>(f, "ThreadManager"); }},
      {"ObjectPoolManager", nullptr},
      {"LuaGameManager",
       [](AppFacade& f) { return Create<content::LuaGameManager>(f, "LuaGameManager"); }},
      {"GameManager", [](AppFacade& f) { return Create<GameManager>(f, "GameManager"); }},
      {"PlatformManager", nullptr},
      {"HTTPSManager", nullptr},
  };
  return registry;
}

void StartUpCommand::Execute(const IMessage& message) {
  AppConst::InitializeDerived();
  AppFacade& facade = AppFacade::Instance();
  for (const ManagerEntry& entry : ManagerRegistry()) {
    if (!entry.create) {
      engine::Log::Info("manager " + entry.name + " is not part of this build");
      continue;
    }
    if (entry.create(facade)) engine::Log::Info("manager " + entry.name + " created");
  }
}

}  // namespace core
