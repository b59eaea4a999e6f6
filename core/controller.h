#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/command.h"

namespace core {

class IController {
 public:
  virtual ~IController() = default;
  virtual void RegisterCommand(const std::string& commandName, CommandType commandType) = 0;
  virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
  virtual void ExecuteCommand(const IMessage& message) = 0;
  virtual void RemoveCommand(const std::string& commandName) = 0;
  virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
  virtual bool HasCommand(const std::string& commandName) = 0;
};

// Routes a message by name to its one command or, when there is none, to every view that asked
// for the name, in the order the views first registered.
class Controller : public IController {
 public:
  static Controller& Instance();

  void RegisterCommand(const std::string& commandName, CommandType commandType) override;
  void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
  void ExecuteCommand(const IMessage& message) override;
  void RemoveCommand(const std::string& commandName) override;
  void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
  bool HasCommand(const std::string& commandName) override;
  // Drops a view that is going away, so no message reaches a destroyed view.
  void ForgetView(IView* view);

 private:
  Controller() = default;
  std::unordered_map<std::string, CommandType> m_commandMap;
  std::vector<std::pair<IView*, std::vector<std::string>>> m_viewCmdMap;
  std::mutex m_syncRoot;
};

}  // namespace core
