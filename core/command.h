#pragma once

#include <functional>
#include <memory>

#include "core/message.h"

namespace core {

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute(const IMessage& message) = 0;
};

// The base command; does nothing.
class ControllerCommand : public ICommand {
 public:
  void Execute(const IMessage& message) override {}
};

// A command class: makes a fresh command object for every message it handles.
using CommandType = std::function<std::unique_ptr<ICommand>()>;

template <class T>
CommandType CommandTypeOf() {
  return [] { return std::make_unique<T>(); };
}

class IView {
 public:
  // A view going away leaves the controller, so no message reaches it afterwards.
  virtual ~IView();
  virtual void OnMessage(const IMessage& message) = 0;
};

}  // namespace core
