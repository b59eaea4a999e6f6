/*
 * Keeps commands by name and names by view under one mutex, and picks a message's receivers from
 * those two tables. ExecuteCommand copies the receivers while locked and calls them unlocked, on
 * the caller's thread. A view's destructor removes its entry.
 */
#include "core/controller.h"

#include <algorithm>

namespace core {

IView::~IView() {
  Controller::Instance().ForgetView(this);
}

Controller& Controller::Instance() {
  // Function-local statics are created once, under the compiler's own lock.
  static Controller* instance = new Controller();
  return *instance;
}

void Controller::RegisterCommand(const std::string& commandName, CommandType commandType) {
  std::lock_guard lock(m_syncRoot);
  // A second registration of a name replaces the earlier command.
  m_commandMap[commandName] = std::move(commandType);
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
  std::lock_guard lock(m_syncRoot);
  auto it = std::find_if(m_viewCmdMap.begin(), m_viewCmdMap.end(),
                         [&](auto& entry) { return entry.first == view; });
  // New views go to the end, because dispatch follows table order. A known view keeps its place
  // and gains only the names it lacks.
  if (it == m_viewCmdMap.end()) it = m_viewCmdMap.insert(m_viewCmdMap.end(), {view, {}});
  for (auto& name : commandNames)
    if (std::find(it->second.begin(), it->second.end(), name) == it->second.end())
      it->second.push_back(name);
}

void Controller::ExecuteCommand(const IMessage& message) {
  CommandType commandType;
  std::vector<IView*> views;
  {
    std::lock_guard lock(m_syncRoot);
    if (auto it = m_commandMap.find(message.Name()); it != m_commandMap.end()) {
      commandType = it->second;
    } else {
      for (auto& [view, names] : m_viewCmdMap)
        if (std::find(names.begin(), names.end(), message.Name()) != names.end())
          views.push_back(view);
    }
  }
  // The lock is released by now. The mutex is not recursive, so a handler that registers, removes
  // or sends would deadlock if it were still held.
  if (commandType) {
    // A factory that yields no object drops the message; views registered for the name are not
    // tried instead.
    if (auto command = commandType()) command->Execute(message);
    return;
  }
  for (IView* view : views) view->OnMessage(message);
}

void Controller::RemoveCommand(const std::string& commandName) {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.erase(commandName);
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
  std::lock_guard lock(m_syncRoot);
  auto it = std::find_if(m_viewCmdMap.begin(), m_viewCmdMap.end(),
                         [&](auto& entry) { return entry.first == view; });
  if (it == m_viewCmdMap.end()) return;
  // The entry stays even when its last name goes, so a view that registers again keeps its old
  // place in the order.
  for (auto& name : commandNames) std::erase(it->second, name);
}

bool Controller::HasCommand(const std::string& commandName) {
  std::lock_guard lock(m_syncRoot);
  return m_commandMap.count(commandName) > 0;
}

void Controller::ForgetView(IView* view) {
  std::lock_guard lock(m_syncRoot);
  std::erase_if(m_viewCmdMap, [&](auto& entry) { return entry.first == view; });
}

}  // namespace core
