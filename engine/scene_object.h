#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"

namespace engine {

// An object in the scene: an active flag, a layer, a tag, a transform and components.
// Scene objects are owned by the World; hold them through Ref<SceneObject>.
class SceneObject : public Object {
 public:
  // Creates an active object in the world, as a root or under `parent`.
  static SceneObject* Create(std::string name, Transform* parent = nullptr);

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const;
  void SetActive(bool active);

  int layer = 0;
  std::string tag = "Untagged";

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->destroy_queued_) return typed;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (auto& c : components_)
      if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->destroy_queued_)
        found.push_back(typed);
    return found;
  }
  template <class T>
  T* GetComponentInChildren() const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Delivers a named-method message to every component that has the method; false when none had.
  bool SendNamedMessage(const std::string& method, const std::string& argument);

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend class Behaviour;
  explicit SceneObject(std::string name);
  void Attach(std::shared_ptr<Component> component);
  // Runs the hooks owed after the hierarchy's activation changed from `was_active`.
  void HierarchyActivationChanged(bool was_active);
  void ActivateComponents();
  void DeactivateComponents();

  bool active_self_ = true;
  Transform* transform_ = nullptr;
  std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
T* SceneObject::GetComponentInChildren() const {
  if (auto* own = GetComponent<T>()) return own;
  for (Transform* child : transform_->children())
    if (auto* found = child->scene_object()->GetComponentInChildren<T>()) return found;
  return nullptr;
}

}  // namespace engine
