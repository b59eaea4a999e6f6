#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/hooks.h"
#include "engine/scene_object.h"

namespace engine {

// Whether a component may hear engine events now: alive, on an active object, and enabled when it
// is a behaviour.
inline bool CanHearEvents(const Component& component) {
  if (component.destroyed() || !component.scene_object()) return false;
  if (!component.scene_object()->active_in_hierarchy()) return false;
  const auto* behaviour = dynamic_cast<const Behaviour*>(&component);
  return !behaviour || behaviour->enabled();
}

// Calls `fn` on every component of `object` that implements `Listener` and may hear events. The
// components are taken first and checked again before each call, since a listener may destroy,
// deactivate or add components while it runs; an exception ends only that listener's call.
template <class Listener, class Fn>
void NotifyListeners(SceneObject* object, std::string_view hook, Fn&& fn) {
  if (!object) return;
  std::vector<std::shared_ptr<Component>> targets;
  for (const auto& component : object->components())
    if (dynamic_cast<Listener*>(component.get())) targets.push_back(component);
  for (const auto& component : targets) {
    if (!CanHearEvents(*component)) continue;
    RunHook(*component, hook, [&] { fn(*dynamic_cast<Listener*>(component.get())); });
  }
}

}  // namespace engine
