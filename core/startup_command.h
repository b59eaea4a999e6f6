#pragma once

#include <string>
#include <vector>

#include "core/command.h"
#include "core/facade.h"

namespace core {

// Creates one manager on the manager host and registers it under `name`, its registry name.
using ManagerCreator = engine::Component* (*)(AppFacade& facade, const std::string& name);

// The creator of a manager of class T.
template <class T>
engine::Component* CreateManager(AppFacade& facade, const std::string& name) {
  return facade.AddManager<T>(name);
}

// One row of the manager registry: its registry name and how it is created, or no creator while
// the application has supplied none (this build does not have that manager).
struct ManagerEntry {
  std::string name;
  ManagerCreator create = nullptr;
};

// The fourteen managers in start-up order. The names and their order are fixed here; the
// creators come from the application, which knows the areas that implement the managers.
const std::vector<ManagerEntry>& ManagerRegistry();
// Supplies the creator of the manager registered as `name`; a name the registry does not hold
// is an error (std::invalid_argument).
void SupplyManagerCreator(const std::string& name, ManagerCreator create);

// Creates every manager on the manager host, in registry order; each manager's creation step
// runs before the next one exists.
class StartUpCommand : public ControllerCommand {
 public:
  void Execute(const IMessage& message) override;
};

}  // namespace core
