#pragma once

#include <any>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/command.h"
#include "core/controller.h"
#include "engine/component.h"
#include "engine/scene_object.h"

namespace core {

class Facade {
 public:
  virtual ~Facade() = default;
  virtual void InitFramework();
  virtual void RegisterCommand(const std::string& commandName, CommandType commandType);
  virtual void RemoveCommand(const std::string& commandName);
  virtual bool HasCommand(const std::string& commandName);

  void RegisterMultiCommand(const CommandType& commandType,
                            const std::vector<std::string>& commandNames);
  void RemoveMultiCommand(const std::vector<std::string>& commandNames);
  // Builds a message of that name and body and hands it to the controller, on this thread.
  void SendMessageCommand(const std::string& name, std::any body = {});

 protected:
  IController* m_controller = nullptr;
};

// The one facade of the process, with the manager table and the manager host.
class AppFacade : public Facade {
 public:
  static inline const std::string kManagerHostName = "GameManager";

  static AppFacade& Instance();
  void InitFramework() override;
  // Sends "StartUp", then removes its command: start-up happens once.
  void StartUp();

  // Enters an existing manager unless the name is taken.
  void AddManager(const std::string& name, engine::Component* manager);
  // The manager registered under `name`, or a new T on the manager host registered under it.
  template <class T>
  T* AddManager(const std::string& name);
  // The manager under `name` as a T, or nullptr when the name is not registered. A registered
  // object that is not a T is an error.
  template <class T>
  T* GetManager(const std::string& name);
  void RemoveManager(const std::string& name);

  // The scene object named "GameManager"; found on first use and kept.
  engine::SceneObject* AppGameManager();

 private:
  AppFacade() = default;
  engine::Component* Lookup(const std::string& name);

  static inline std::unordered_map<std::string, engine::Ref<engine::Component>> m_Managers;
  static inline engine::Ref<engine::SceneObject> m_GameManager;
};

template <class T>
T* AppFacade::AddManager(const std::string& name) {
  if (engine::Component* existing = Lookup(name)) return dynamic_cast<T*>(existing);
  engine::SceneObject* host = AppGameManager();
  if (!host) return nullptr;
  T* manager = host->AddComponent<T>();
  m_Managers[name] = manager;
  return manager;
}

template <class T>
T* AppFacade::GetManager(const std::string& name) {
  engine::Component* found = Lookup(name);
  if (!found) return nullptr;
  T* typed = dynamic_cast<T*>(found);
  if (!typed)
    throw std::logic_error("the manager registered as \"" + name +
                           "\" is not of the requested type");
  return typed;
}

}  // namespace core
