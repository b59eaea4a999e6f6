/*
 * Keeps one live NetworkBase per server type, creating it on demand.
 */
#include "net/multi_network_manager.h"

#include "engine/scene_object.h"
#include "net/network_base.h"

namespace net {

NetworkBase* MultiNetworkManager::CreateNetwork(std::int32_t serverType) {
  // A first request inserts an empty entry, which the new component then fills.
  engine::Ref<NetworkBase>& recorded = m_Networks[serverType];
  if (NetworkBase* alive = recorded.get()) return alive;
  NetworkBase* created = scene_object()->AddComponent<NetworkBase>();
  recorded = created;
  return created;
}

}  // namespace net
