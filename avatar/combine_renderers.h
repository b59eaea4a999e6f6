#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"

namespace core {
class ScriptFunction;
}

namespace engine {
class Transform;
}

namespace avatar {

// Merges every drawing skinned part of its body into one skinned mesh with one material and one
// texture atlas, on a new child "combineMesh"; the parts' objects are destroyed.
class CombineSkinnedMeshRenderer
    : public engine::Copyable<CombineSkinnedMeshRenderer, engine::Component> {
 public:
  engine::Ref<engine::Transform> combineMesh;
  engine::Ref<engine::Transform> rootBone;
  // Merge as soon as the component is created.
  bool isAwake = false;

  void Combine();

 protected:
  void OnCreate() override;
};

// Merges every drawing static mesh under its object into one mesh drawn by a renderer added to
// the object itself; the parts' objects are deactivated.
class CombineMeshRenderer : public engine::Copyable<CombineMeshRenderer, engine::Component> {
 public:
  bool isAwake = false;

  // Merges, then calls `func` (if any) without arguments, once.
  void Init(std::shared_ptr<core::ScriptFunction> func = nullptr);
  void Combine();

 protected:
  void OnCreate() override;
};

}  // namespace avatar
