/*
 * Keeps one process-wide table of managers and walks it at start-up. Creators have to be supplied
 * before StartUpCommand::Execute runs, because Execute reads each row once and moves on.
 */
#include "core/startup_command.h"

#include <stdexcept>

#include "core/app_const.h"
#include "core/facade.h"
#include "engine/log.h"

namespace core {
namespace {

// The table is built on first use, so a creator can be supplied even during static initialisation
// of another source file.
std::vector<ManagerEntry>& Registry() {
  static std::vector<ManagerEntry> registry = {
      {"Loom"},
      {"PlatformMessageManager"},
      {"LuaManager"},
      {"PanelManager"},
      {"SoundManager"},
      {"TimeManager"},
      {"MultiNetworkManager"},
      {"ResourceManager"},
      {"ThreadManager"},
      {"ObjectPoolManager"},
      {"LuaGameManager"},
      {"GameManager"},
      {"PlatformManager"},
      {"HTTPSManager"},
  };
  return registry;
}

}  // namespace

const std::vector<ManagerEntry>& ManagerRegistry() {
  return Registry();
}

void SupplyManagerCreator(const std::string& name, ManagerCreator create) {
  for (ManagerEntry& entry : Registry()) {
    if (entry.name == name) {
      entry.create = create;
      return;
    }
  }
  throw std::invalid_argument("the manager registry has no manager named \"" + name + "\"");
}

void StartUpCommand::Execute(const IMessage& message) {
  AppConst::InitializeDerived();
  AppFacade& facade = AppFacade::Instance();
  for (const ManagerEntry& entry : ManagerRegistry()) {
    // A row without a creator is logged and skipped, so the managers after it still start.
    if (!entry.create) {
      engine::Log::Info("manager " + entry.name + " is not part of this build");
      continue;
    }
    if (entry.create(facade, entry.name)) engine::Log::Info("manager " + entry.name + " created");
  }
}

}  // namespace core
