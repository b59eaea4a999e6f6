#pragma once

#include <cstdint>
#include <map>

#include "core/base.h"
#include "engine/object.h"

namespace net {

class NetworkBase;

// The scripts' connections, one NetworkBase per server type (an integer the scripts choose),
// each a component on the manager host.
class MultiNetworkManager final : public core::Manager {
 public:
  // The component recorded for serverType; a new one when there is none or it was destroyed.
  NetworkBase* CreateNetwork(std::int32_t serverType);

 private:
  std::map<std::int32_t, engine::Ref<NetworkBase>> m_Networks;
};

// Base's accessor of "MultiNetworkManager", cached per component.
inline MultiNetworkManager* MultiManager(core::Base& base) {
  return base.Cached<MultiNetworkManager>("MultiNetworkManager");
}

}  // namespace net
