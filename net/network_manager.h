#pragma once

#include "core/base.h"
#include "net/script_connection.h"

namespace net {

// NetworkBase's twin that is itself a manager, registered as "NetworkManager" by the developer
// scenes that want one connection without MultiNetworkManager. After a failure while connected
// it also gives "OnSocketReconnection" the failure text.
class NetworkManager final : public ScriptConnection<core::Manager> {
 public:
  NetworkManager() : ScriptConnection(true) {}
};

// Base's accessor of "NetworkManager", cached per component.
inline NetworkManager* NetManager(core::Base& base) {
  return base.Cached<NetworkManager>("NetworkManager");
}

}  // namespace net
