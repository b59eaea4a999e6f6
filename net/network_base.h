#pragma once

#include "engine/component.h"
#include "net/script_connection.h"

namespace net {

// A script's connection to one game server: a plain component on the manager host, made by
// MultiNetworkManager.CreateNetwork for each server type.
class NetworkBase final : public ScriptConnection<engine::Behaviour> {
 public:
  NetworkBase() : ScriptConnection(false) {}

 protected:
  void OnDestroy() override;
};

}  // namespace net
