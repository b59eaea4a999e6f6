/*
 * Builds scene objects and turns changes of activation into create, enable and disable hooks on
 * their components. SetActive and Transform::SetParent both read the old hierarchy state, make
 * their change, then hand the old state to HierarchyActivationChanged, which walks the subtree
 * only if the effective state flipped. The component flags created_ and enable_hook_ran_ carry
 * progress between walks, so a hook that has run is not repeated by a later one.
 */
#include "engine/scene_object.h"

#include "engine/hooks.h"
#include "engine/world.h"

namespace engine {

SceneObject::SceneObject(std::string name) : Object(std::move(name)) {}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<SceneObject> object(new SceneObject(std::move(name)));
  auto transform = std::make_shared<Transform>();
  transform->owner_ = object.get();
  // Marked as created up front, so activation walks skip the create hook for the transform.
  transform->created_ = true;
  transform->set_name(object->name());
  object->transform_ = transform.get();
  object->components_.push_back(std::move(transform));
  return World::Get().Adopt(std::move(object), parent);
}

bool SceneObject::active_in_hierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (!t->scene_object()->active_self_) return false;
  return !destroyed();
}

void SceneObject::SetActive(bool active) {
  if (active == active_self_) return;
  // Must be read before the flag changes; under an inactive parent both states are false and no
  // hook runs.
  const bool was_active = active_in_hierarchy();
  active_self_ = active;
  HierarchyActivationChanged(was_active);
}

void SceneObject::HierarchyActivationChanged(bool was_active) {
  const bool now_active = active_in_hierarchy();
  if (was_active == now_active) return;
  if (now_active) {
    ActivateComponents();
  } else {
    DeactivateComponents();
  }
}

void SceneObject::ActivateComponents() {
  // Copies: a hook may add components or children while we walk.
  auto components = components_;
  for (auto& c : components) {
    // An earlier hook in this walk may have queued this component for destruction or changed its
    // owner.
    if (c->destroy_queued_ || c->owner_ != this) continue;
    if (!c->created_) {
      c->created_ = true;
      RunHook(*c, "create", [&] { c->OnCreate(); });
    }
    auto* behaviour = dynamic_cast<Behaviour*>(c.get());
    if (behaviour && behaviour->enabled_ && !behaviour->enable_hook_ran_ && active_in_hierarchy()) {
      // Set before the hook, so an activation walk started inside OnEnable does not run it a
      // second time.
      behaviour->enable_hook_ran_ = true;
      RunHook(*c, "enable", [&] { behaviour->OnEnable(); });
    }
  }
  auto children = transform_->children();
  for (Transform* child : children)
    if (child->scene_object()->active_self_ && active_in_hierarchy())
      child->scene_object()->ActivateComponents();
}

void SceneObject::DeactivateComponents() {
  auto components = components_;
  for (auto& c : components) {
    auto* behaviour = dynamic_cast<Behaviour*>(c.get());
    if (!behaviour) continue;
    // Runs even when the enable hook has not, so work started by a disabled behaviour stops too.
    World::Get().scheduler().StopAll(behaviour);
    if (behaviour->enable_hook_ran_) {
      behaviour->enable_hook_ran_ = false;
      RunHook(*c, "disable", [&] { behaviour->OnDisable(); });
    }
  }
  auto children = transform_->children();
  for (Transform* child : children)
    if (child->scene_object()->active_self_) child->scene_object()->DeactivateComponents();
}

void SceneObject::Attach(std::shared_ptr<Component> component) {
  component->owner_ = this;
  component->set_name(name());
  components_.push_back(component);
  if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) World::Get().Register(behaviour);
  // created_ stays false here, which leaves the create hook to the first ActivateComponents.
  if (!active_in_hierarchy()) return;
  component->created_ = true;
  RunHook(*component, "create", [&] { component->OnCreate(); });
  auto* behaviour = dynamic_cast<Behaviour*>(component.get());
  // Everything is tested again because OnCreate may have disabled, destroyed or already enabled
  // the component.
  if (behaviour && behaviour->enabled_ && !behaviour->enable_hook_ran_ &&
      !component->destroy_queued_ && active_in_hierarchy()) {
    behaviour->enable_hook_ran_ = true;
    RunHook(*component, "enable", [&] { behaviour->OnEnable(); });
  }
}

bool SceneObject::SendNamedMessage(const std::string& method, const std::string& argument) {
  bool received = false;
  auto components = components_;
  for (auto& c : components)
    if (!c->destroy_queued_ && c->ReceiveMessage(method, argument)) received = true;
  return received;
}

}  // namespace engine
