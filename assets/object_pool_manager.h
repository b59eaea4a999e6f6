#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "assets/object_pool.h"
#include "core/base.h"
#include "engine/object.h"

namespace engine {
class SceneObject;
class TemplateAsset;
class Transform;
}  // namespace engine

namespace assets {

// What a pool copies: a template loaded from a bundle, or an object of the scene.
using PoolTemplate =
    std::variant<std::shared_ptr<engine::TemplateAsset>, engine::Ref<engine::SceneObject>>;

// Deactivated copies of one template, kept under a root node for reuse; the most recently
// returned copy is handed out first, and an empty pool grows by one copy (with a warning).
class GameObjectPool {
 public:
  GameObjectPool(std::string poolName, PoolTemplate poolObjectPrefab, int initCount,
                 engine::Transform* rootPoolObj);
  // The idle stack's callbacks refer to this pool.
  GameObjectPool(const GameObjectPool&) = delete;
  GameObjectPool& operator=(const GameObjectPool&) = delete;

  // An active copy: an idle one, or a new one when none is idle.
  engine::SceneObject* NextAvailableObject();
  // Takes `po` back when `pool` is this pool's name; otherwise an error, and `po` stays as it is.
  void ReturnObjectToPool(const std::string& pool, engine::SceneObject* po);

  const std::string& name() const { return m_PoolName; }
  int idle_count() const { return m_AvailableObjStack.CountInactive(); }

 private:
  void AddObjectToPool(engine::SceneObject* po);
  engine::SceneObject* NewCopy() const;

  std::string m_PoolName;
  engine::Ref<engine::Transform> m_PoolRoot;
  PoolTemplate m_PoolObjectPrefab;
  ObjectPool<engine::Ref<engine::SceneObject>> m_AvailableObjStack;
};

// The named object pools of the application; idle copies wait under the node "ObjectPool" of the
// manager's host object.
class ObjectPoolManager : public core::Manager {
 public:
  // Makes the pool `poolName` (replacing one of that name) with `initSize` copies.
  std::shared_ptr<GameObjectPool> CreatePool(const std::string& poolName, int initSize,
                                             PoolTemplate prefab);
  std::shared_ptr<GameObjectPool> GetPool(const std::string& poolName) const;
  // A copy from the pool, or nullptr (with an error) when there is no such pool.
  engine::SceneObject* Get(const std::string& poolName);
  // Returns a copy to its pool; a warning when there is no such pool.
  void Release(const std::string& poolName, engine::SceneObject* go);

 private:
  engine::Transform* PoolRoot();

  engine::Ref<engine::Transform> m_PoolRootObject;
  std::map<std::string, std::shared_ptr<GameObjectPool>> m_GameObjectPools;
};

// Base's accessor of "ObjectPoolManager", cached per component.
inline ObjectPoolManager* ObjPoolManager(core::Base& base) {
  return base.Cached<ObjectPoolManager>("ObjectPoolManager");
}

}  // namespace assets
