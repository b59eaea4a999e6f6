/*
 * Forwards command calls to the controller, wraps a name and body into a message for it, and keeps
 * the process-wide table of managers. InitFramework has to run before any forwarding call, because
 * those use the controller pointer unchecked; AppFacade::Instance sees to that when it creates the
 * object.
 */
#include "core/facade.h"

#include "core/startup_command.h"
#include "engine/log.h"
#include "engine/world.h"

namespace core {

void Facade::InitFramework() {
  if (!m_controller) m_controller = &Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandType commandType) {
  m_controller->RegisterCommand(commandName, std::move(commandType));
}

void Facade::RemoveCommand(const std::string& commandName) {
  m_controller->RemoveCommand(commandName);
}

bool Facade::HasCommand(const std::string& commandName) {
  return m_controller->HasCommand(commandName);
}

void Facade::RegisterMultiCommand(const CommandType& commandType,
                                  const std::vector<std::string>& commandNames) {
  for (auto& name : commandNames) RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
  for (auto& name : commandNames) RemoveCommand(name);
}

// The handlers have finished when this returns, and an exception from one of them reaches the
// caller.
void Facade::SendMessageCommand(const std::string& name, std::any body) {
  m_controller->ExecuteCommand(Message(name, std::move(body)));
}

AppFacade& AppFacade::Instance() {
  static AppFacade* instance = [] {
    auto* facade = new AppFacade();
    // The static is still being initialized here, so nothing reached from InitFramework may call
    // Instance().
    facade->InitFramework();
    return facade;
  }();
  return *instance;
}

void AppFacade::InitFramework() {
  Facade::InitFramework();
  RegisterCommand(NotiConst::START_UP, CommandTypeOf<StartUpCommand>());
}

void AppFacade::StartUp() {
  SendMessageCommand(NotiConst::START_UP);
  // Reached only when the start-up command did not throw; after a throw the command stays
  // registered.
  RemoveMultiCommand({NotiConst::START_UP});
}

engine::Component* AppFacade::Lookup(const std::string& name) {
  auto it = m_Managers.find(name);
  // A destroyed component reads as nullptr through its Ref, so callers can't tell it from an
  // unregistered name.
  return it == m_Managers.end() ? nullptr : it->second.get();
}

void AppFacade::AddManager(const std::string& name, engine::Component* manager) {
  // Only a live manager holds its name; an entry whose component is gone is overwritten.
  if (Lookup(name)) return;
  m_Managers[name] = manager;
}

void AppFacade::RemoveManager(const std::string& name) {
  auto it = m_Managers.find(name);
  if (it == m_Managers.end()) return;
  if (engine::Component* manager = it->second.get()) engine::World::Get().Destroy(manager);
  m_Managers.erase(it);
}

engine::SceneObject* AppFacade::AppGameManager() {
  // A failed search is not remembered, so the next call searches, and logs, again.
  if (!m_GameManager) {
    m_GameManager = engine::World::Get().FindObject(kManagerHostName);
    if (!m_GameManager)
      engine::Log::Error("the first scene has no object named \"" + kManagerHostName + "\"");
  }
  return m_GameManager.get();
}

}  // namespace core
