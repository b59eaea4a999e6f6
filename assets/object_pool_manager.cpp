#include "assets/object_pool_manager.h"

#include "engine/bundle/template_asset.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace assets {

GameObjectPool::GameObjectPool(std::string poolName, PoolTemplate poolObjectPrefab, int initCount,
                               engine::Transform* rootPoolObj)
    : m_PoolName(std::move(poolName)),
      m_PoolRoot(rootPoolObj),
      m_PoolObjectPrefab(std::move(poolObjectPrefab)),
      m_AvailableObjStack(
          [](engine::Ref<engine::SceneObject>& po) {
            if (engine::SceneObject* object = po.get()) object->SetActive(true);
          },
          [this](engine::Ref<engine::SceneObject>& po) {
            engine::SceneObject* object = po.get();
            if (!object) return;
            object->SetActive(false);
            object->transform().SetParent(m_PoolRoot.get(), false);
          }) {
  for (int i = 0; i < initCount; ++i) AddObjectToPool(NewCopy());
}

engine::SceneObject* GameObjectPool::NewCopy() const {
  if (const auto* prefab = std::get_if<std::shared_ptr<engine::TemplateAsset>>(&m_PoolObjectPrefab))
    return *prefab ? engine::InstantiateTemplate(**prefab, m_PoolRoot.get(), false) : nullptr;
  const engine::SceneObject* original =
      std::get<engine::Ref<engine::SceneObject>>(m_PoolObjectPrefab).get();
  return original ? engine::World::Get().Instantiate(*original) : nullptr;
}

void GameObjectPool::AddObjectToPool(engine::SceneObject* po) {
  if (po) m_AvailableObjStack.Release(po);
}

engine::SceneObject* GameObjectPool::NextAvailableObject() {
  // Copies destroyed while they waited are dropped on the way.
  while (m_AvailableObjStack.CountInactive() > 0)
    if (engine::SceneObject* object = m_AvailableObjStack.Get().get()) return object;
  engine::Log::Warning("No object available & cannot grow pool: " + m_PoolName);
  AddObjectToPool(NewCopy());
  if (m_AvailableObjStack.CountInactive() == 0) return nullptr;  // the template is gone
  return m_AvailableObjStack.Get().get();
}

void GameObjectPool::ReturnObjectToPool(const std::string& pool, engine::SceneObject* po) {
  if (pool != m_PoolName) {
    engine::Log::Error("Trying to add object to incorrect pool " + m_PoolName + " ");
    return;
  }
  AddObjectToPool(po);
}

engine::Transform* ObjectPoolManager::PoolRoot() {
  if (!m_PoolRootObject) {
    auto* root = engine::SceneObject::Create("ObjectPool", &transform());
    root->transform().set_local_scale({1, 1, 1});
    root->transform().set_local_position({0, 0, 0});
    m_PoolRootObject = &root->transform();
  }
  return m_PoolRootObject.get();
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::CreatePool(const std::string& poolName,
                                                              int initSize, PoolTemplate prefab) {
  auto pool = std::make_shared<GameObjectPool>(poolName, std::move(prefab), initSize, PoolRoot());
  m_GameObjectPools[poolName] = pool;
  return pool;
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::GetPool(const std::string& poolName) const {
  auto found = m_GameObjectPools.find(poolName);
  return found == m_GameObjectPools.end() ? nullptr : found->second;
}

engine::SceneObject* ObjectPoolManager::Get(const std::string& poolName) {
  const auto pool = GetPool(poolName);
  if (!pool) {
    engine::Log::Error("Invalid pool name specified: " + poolName);
    return nullptr;
  }
  engine::SceneObject* object = pool->NextAvailableObject();
  if (!object)
    engine::Log::Warning("No object available in pool. Consider setting fixedSize to false.: " +
                         poolName);
  return object;
}

void ObjectPoolManager::Release(const std::string& poolName, engine::SceneObject* go) {
  const auto pool = GetPool(poolName);
  if (!pool) {
    engine::Log::Warning("No pool available with name: " + poolName);
    return;
  }
  pool->ReturnObjectToPool(poolName, go);
}

}  // namespace assets
