/*
 * Implements message dispatch for components, and enable hooks, routines and timed calls for
 * behaviours. Routines and timed calls are passed to the world's scheduler with the behaviour as
 * their owner, which is how the stop and cancel calls pick out its own. Messages and enable hooks
 * run through RunHook, so an exception is logged and does not reach the caller.
 */
#include "engine/component.h"

#include "engine/hooks.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {

// Owner, creation state and message methods are deliberately left at their defaults: a copy starts
// unattached and must register its own methods.
Component::Component(const Component& other) : Object(other) {}

Transform& Component::transform() const {
  return owner_->transform();
}

void Component::AddMessageMethod(const std::string& method,
                                 std::function<void(const std::string&)> fn) {
  // The map is made at the first registration. A later one under the same name replaces the
  // function.
  if (!message_methods_)
    message_methods_ = std::make_unique<decltype(message_methods_)::element_type>();
  (*message_methods_)[method] = std::move(fn);
}

bool Component::ReceiveMessage(const std::string& method, const std::string& argument) {
  if (!message_methods_) return false;
  auto it = message_methods_->find(method);
  if (it == message_methods_->end()) return false;
  auto fn = it->second;  // the method may replace itself while it runs
  // The result says a method was found, even if it threw.
  RunHook(*this, method, [&] { fn(argument); });
  return true;
}

Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

Behaviour::~Behaviour() = default;

bool Behaviour::active_and_enabled() const {
  return enabled_ && scene_object() && !destroyed() && scene_object()->active_in_hierarchy();
}

void Behaviour::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!scene_object() || !created_ || !scene_object()->active_in_hierarchy()) return;
  if (enabled && !enable_hook_ran_) {
    // Set before the hook runs, so an OnEnable that calls set_enabled(false) finds it true and
    // gets its OnDisable at once.
    enable_hook_ran_ = true;
    RunHook(*this, "enable", [&] { OnEnable(); });
  } else if (!enabled && enable_hook_ran_) {
    enable_hook_ran_ = false;
    RunHook(*this, "disable", [&] { OnDisable(); });
  }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return RoutineHandle(World::Get().scheduler().Start(this, std::move(routine)));
}

void Behaviour::StopRoutine(const RoutineHandle& routine) {
  // A handle whose routine state is gone makes this a no-op.
  if (auto state = routine.state().lock()) World::Get().scheduler().Stop(state);
}

void Behaviour::StopAllRoutines() {
  World::Get().scheduler().StopAll(this);
}

int Behaviour::InvokeRepeating(std::function<void()> fn, double delay, double interval) {
  return World::Get().scheduler().Invoke(this, std::move(fn), delay, interval);
}

void Behaviour::CancelInvoke(int id) {
  World::Get().scheduler().CancelInvoke(this, id);
}

void Behaviour::CancelAllInvokes() {
  World::Get().scheduler().CancelAllInvokes(this);
}

}  // namespace engine
