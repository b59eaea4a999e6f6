#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/facade.h"
#include "core/script_host.h"
#include "engine/component.h"

namespace core {

class GameManager;

// Base of every shell component that talks to the core: registers views for messages and finds
// the other managers by registry name, caching each until its component is destroyed. The core's
// own accessors are here; each area provides the typed accessors of its managers over Cached
// (assets::ResManager, net::NetManager, net::MultiManager).
class Base : public engine::Behaviour {
 public:
  AppFacade& facade();
  ScriptHost* LuaManager();
  GameManager* GameMgr();

  // The manager registered as `name` as a T: the cached one while its component lives,
  // otherwise looked up again (and cached). Nothing when the name is not registered; a
  // registered manager that is not a T is an error.
  template <class T>
  T* Cached(const std::string& name);

  void RegisterMessage(IView* view, const std::vector<std::string>& names);
  void RemoveMessage(IView* view, const std::vector<std::string>& names);

 private:
  engine::Ref<engine::Component>& CacheSlot(const std::string& name);

  // Registry name -> the manager found under it; a handful of entries at most.
  std::vector<std::pair<std::string, engine::Ref<engine::Component>>> managers_;
};

template <class T>
T* Base::Cached(const std::string& name) {
  engine::Ref<engine::Component>& cache = CacheSlot(name);
  if (auto* alive = cache.get()) return dynamic_cast<T*>(alive);
  T* found = AppFacade::Instance().GetManager<T>(name);
  cache = dynamic_cast<engine::Component*>(found);
  return found;
}

// Base of all managers.
class Manager : public Base {};

// Base of components that receive messages; its OnMessage does nothing.
class View : public Base, public IView {
 public:
  void OnMessage(const IMessage& message) override {}
};

}  // namespace core
