/*
 * Runs the shared connection teardown first, then logs the destruction.
 */
#include "net/network_base.h"

#include "engine/log.h"

namespace net {

void NetworkBase::OnDestroy() {
  ScriptConnection::OnDestroy();
  engine::Log::Info("~NetworkManager was destroy");
}

}  // namespace net
