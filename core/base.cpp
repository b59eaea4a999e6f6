#include "core/base.h"

#include "assets/resource_manager.h"

#include "core/controller.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "net/multi_network_manager.h"
#include "net/network_manager.h"

namespace core {

AppFacade& Base::facade() {
  return AppFacade::Instance();
}

template <class T>
T* Base::Cached(engine::Ref<engine::Component>& cache, const std::string& name) {
  if (auto* alive = cache.get()) return dynamic_cast<T*>(alive);
  T* found = AppFacade::Instance().GetManager<T>(name);
  cache = dynamic_cast<engine::Component*>(found);
  return found;
}

ScriptHost* Base::LuaManager() {
  return Cached<ScriptHost>(lua_manager_, "LuaManager");
}

assets::ResourceManager* Base::ResManager() {
  return Cached<assets::ResourceManager>(resource_manager_, "ResourceManager");
}

GameManager* Base::GameMgr() {
  return Cached<GameManager>(game_manager_, "GameManager");
}

net::NetworkManager* Base::NetManager() {
  return Cached<net::NetworkManager>(net_manager_, "NetworkManager");
}

net::MultiNetworkManager* Base::MultiManager() {
  return Cached<net::MultiNetworkManager>(multi_net_manager_, "MultiNetworkManager");
}

void Base::RegisterMessage(IView* view, const std::vector<std::string>& names) {
  if (names.empty()) return;
  Controller::Instance().RegisterViewCommand(view, names);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& names) {
  if (names.empty()) return;
  Controller::Instance().RemoveViewCommand(view, names);
}

}  // namespace core
