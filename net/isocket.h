#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

class NetDelegate;

// What a connection reports to its owner. Each call names the connection that raised it, so the
// owner can tell a stale connection from its current one. Calls arrive on the thread that raised
// the event: the connect completion and the heartbeat run on the connection's worker thread,
// polls and sends on the caller's; an owner that serves scripts queues them to the main thread.
// An owner must not destroy the connection from inside a call on the worker thread.
class ISocket {
 public:
  virtual ~ISocket() = default;
  virtual void OnSocketConnectSuccess(NetDelegate& socket) = 0;
  virtual void OnSocketDisConnect(NetDelegate& socket) = 0;
  virtual void OnSocketConnectTimout(NetDelegate& socket) = 0;
  virtual void OnSocketException(NetDelegate& socket, const std::string& exception) = 0;
  // dataBytes is the body, empty for a header-only packet; dataSize is its length.
  virtual void ReceiveMessage(NetDelegate& socket, std::int32_t mainCmd, std::int32_t subCmd,
                              std::vector<std::uint8_t> dataBytes, std::uint16_t dataSize) = 0;
};

}  // namespace net
