#pragma once

#include <string>
#include <vector>

#include "core/command.h"
#include "core/script_host.h"
#include "engine/component.h"

namespace assets {
class ResourceManager;
}

namespace net {
class MultiNetworkManager;
class NetworkManager;
}  // namespace net

namespace core {

class AppFacade;
class GameManager;

// Base of every shell component that talks to the core: registers views for messages and finds
// the other managers by registry name, caching each until its component is destroyed.
class Base : public engine::Behaviour {
 public:
  AppFacade& facade();
  ScriptHost* LuaManager();
  assets::ResourceManager* ResManager();
  GameManager* GameMgr();
  net::NetworkManager* NetManager();
  net::MultiNetworkManager* MultiManager();

  void RegisterMessage(IView* view, const std::vector<std::string>& names);
  void RemoveMessage(IView* view, const std::vector<std::string>& names);

 protected:
  // The manager under `name` as a T, from the cache when it is still alive.
  template <class T>
  T* Cached(engine::Ref<engine::Component>& cache, const std::string& name);

 private:
  engine::Ref<engine::Component> lua_manager_;
  engine::Ref<engine::Component> resource_manager_;
  engine::Ref<engine::Component> game_manager_;
  engine::Ref<engine::Component> net_manager_;
  engine::Ref<engine::Component> multi_net_manager_;
};

// Base of all managers.
class Manager : public Base {};

// Base of components that receive messages; its OnMessage does nothing.
class View : public Base, public IView {
 public:
  void OnMessage(const IMessage& message) override {}
};

}  // namespace core
