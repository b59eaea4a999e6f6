#include "app/composition.h"

#include "assets/object_pool_manager.h"
#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "assets/sound_manager.h"
#include "assets/widget_templates.h"
#include "avatar/template_components.h"
#include "cards/template_components.h"
#include "content/lobby_content.h"
#include "content/lua_game_manager.h"
#include "content/thread_manager.h"
#include "core/game_manager.h"
#include "core/loom.h"
#include "core/startup_command.h"
#include "net/https_manager.h"
#include "net/multi_network_manager.h"
#include "platform/platform_manager.h"
#include "platform/platform_message_manager.h"
#include "scripting/behaviours/lua_panel_behaviour.h"
#include "scripting/lua_manager.h"
#include "scripting/timer_manager.h"

namespace app {

void ComposeShell() {
  using core::CreateManager;
  using core::SupplyManagerCreator;
  SupplyManagerCreator("Loom", CreateManager<core::Loom>);
  SupplyManagerCreator("PlatformMessageManager", CreateManager<platform::PlatformMessageManager>);
  SupplyManagerCreator("LuaManager", CreateManager<scripting::LuaManager>);
  SupplyManagerCreator("PanelManager", CreateManager<assets::PanelManager>);
  SupplyManagerCreator("SoundManager", CreateManager<assets::SoundManager>);
  SupplyManagerCreator("TimeManager", CreateManager<scripting::TimerManager>);
  SupplyManagerCreator("MultiNetworkManager", CreateManager<net::MultiNetworkManager>);
  SupplyManagerCreator("ResourceManager", CreateManager<assets::ResourceManager>);
  SupplyManagerCreator("ThreadManager", CreateManager<content::ThreadManager>);
  SupplyManagerCreator("ObjectPoolManager", CreateManager<assets::ObjectPoolManager>);
  SupplyManagerCreator("LuaGameManager", CreateManager<content::LuaGameManager>);
  SupplyManagerCreator("GameManager", CreateManager<core::GameManager>);
  SupplyManagerCreator("PlatformManager", CreateManager<platform::PlatformManager>);
  SupplyManagerCreator("HTTPSManager", CreateManager<net::HTTPSManager>);
  core::GameManager::SetContentFlowFactory(content::MakeLobbyContent);
  cards::RegisterTemplateComponents();
  avatar::RegisterTemplateComponents();
  scripting::RegisterPanelTemplateType();
  assets::RegisterWidgetTemplateTypes();
}

}  // namespace app
