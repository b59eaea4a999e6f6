#pragma once

#include <string>
#include <vector>

#include "core/command.h"

namespace engine {
class Component;
}

namespace core {

class AppFacade;

// One row of the manager registry: its registry name and how it is created, or no creator when
// this build does not have that manager yet.
struct ManagerEntry {
  std::string name;
  engine::Component* (*create)(AppFacade& facade);
};

// The fourteen managers in start-up order.
const std::vector<ManagerEntry>& ManagerRegistry();

// Creates every manager on the manager host, in registry order; each manager's creation step
// runs before the next one exists.
class StartUpCommand : public ControllerCommand {
 public:
  void Execute(const IMessage& message) override;
};

}  // namespace core
