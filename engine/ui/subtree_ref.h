#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {

// A component's reference to a component in its own object's subtree that survives cloning: a
// copy of the tree points at the copy's counterpart, not at the original. The owning component
// calls Capture from its copy constructor and Resolve from OnCloned; a target outside the
// subtree stays shared.
template <class T>
class SubtreeRef {
 public:
  SubtreeRef() = default;
  SubtreeRef(T* target) : target_(target) {}

  T* get() const { return target_.get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Remembers where the target sits below the original owner's object.
  void Capture(const Component& original_owner) {
    path_.reset();
    T* target = get();
    if (!target) return;
    std::string path;
    for (const Transform* at = &target->transform(); at; at = at->parent()) {
      if (at == &original_owner.transform()) {
        path_ = path;
        return;
      }
      path = path.empty() ? at->scene_object()->name() : at->scene_object()->name() + "/" + path;
    }
  }

  // Points at the component at the remembered place below the copy's object.
  void Resolve(const Component& copy_owner) {
    if (!path_) return;
    const Transform* at =
        path_->empty() ? &copy_owner.transform() : copy_owner.transform().Find(*path_);
    target_ = at ? at->scene_object()->template GetComponent<T>() : nullptr;
    path_.reset();
  }

 private:
  Ref<T> target_;
  std::optional<std::string> path_;
};

}  // namespace engine
