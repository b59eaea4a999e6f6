#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class SceneObject;
class Transform;

// A part attached to a scene object. Components other than behaviours have no enabled flag and
// see only the creation and destroy hooks.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject* scene_object() const { return owner_; }
  Transform& transform() const;

  // A copy for a cloned scene object, or nothing when this kind of component is not copied.
  virtual std::shared_ptr<Component> Clone() const { return nullptr; }

  // Named-method messages: how a text message addressed to a scene object by method name reaches
  // its components (native messages arrive this way).
  void AddMessageMethod(const std::string& method, std::function<void(const std::string&)> fn);
  bool ReceiveMessage(const std::string& method, const std::string& argument);

 protected:
  Component(const Component& other);
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  // Called when the scene object is cloned, after every component of the copy exists.
  virtual void OnCloned() {}

 private:
  friend class SceneObject;
  friend class World;
  friend class Behaviour;
  SceneObject* owner_ = nullptr;
  bool created_ = false;
  bool destroy_queued_ = false;
  std::unique_ptr<std::unordered_map<std::string, std::function<void(const std::string&)>>>
      message_methods_;
};

// A component with an enabled flag and the full lifecycle: enable/disable on every change of
// enabled-and-active, the first-frame hook before its first frame, frame, late-frame, fixed-step
// and GUI hooks, and the application's pause, focus and quit notifications.
class Behaviour : public Component {
 public:
  Behaviour() = default;
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool active_and_enabled() const;

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  // Calls fn after `delay` seconds and then every `interval` seconds (once when interval <= 0),
  // until cancelled or the behaviour is destroyed. Returns an id for CancelInvoke.
  int InvokeRepeating(std::function<void()> fn, double delay, double interval);
  void CancelInvoke(int id);
  void CancelAllInvokes();

 protected:
  Behaviour(const Behaviour& other);
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnFixedStep() {}
  virtual void OnGui() {}
  virtual void OnPause(bool paused) {}
  virtual void OnFocus(bool focused) {}
  virtual void OnQuit() {}
  virtual void OnSceneLoaded(int build_index) {}

 private:
  friend class SceneObject;
  friend class World;
  friend class Loop;
  bool enabled_ = true;
  bool enable_hook_ran_ = false;  // OnEnable ran without a matching OnDisable
  bool first_frame_ran_ = false;
  int registry_slot_ = -1;
};

// Gives a component type the copy used when its scene object is cloned.
template <class Derived, class Base>
class Copyable : public Base {
 public:
  using Base::Base;
  std::shared_ptr<Component> Clone() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine
