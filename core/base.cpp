/*
 * Gives components access to the facade, managers and controller. Cached takes a name's slot from
 * CacheSlot and refills it from the facade's table when no live component is in it.
 */
#include "core/base.h"

#include "core/controller.h"
#include "core/game_manager.h"

namespace core {

AppFacade& Base::facade() {
  return AppFacade::Instance();
}

engine::Ref<engine::Component>& Base::CacheSlot(const std::string& name) {
  for (auto& [registered, manager] : managers_)
    if (registered == name) return manager;
  // The reference points into a vector, so adding another name may invalidate it.
  return managers_.emplace_back(name, nullptr).second;
}

ScriptHost* Base::LuaManager() {
  return Cached<ScriptHost>("LuaManager");
}

GameManager* Base::GameMgr() {
  return Cached<GameManager>("GameManager");
}

void Base::RegisterMessage(IView* view, const std::vector<std::string>& names) {
  // Without this, a view with no names would still get an entry, and so a place in the dispatch
  // order.
  if (names.empty()) return;
  Controller::Instance().RegisterViewCommand(view, names);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& names) {
  if (names.empty()) return;
  Controller::Instance().RemoveViewCommand(view, names);
}

}  // namespace core
