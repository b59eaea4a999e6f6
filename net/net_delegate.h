#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "net/protocol_profile.h"

namespace net {

class ISocket;

enum class AddressFamily { InterNetwork, InterNetworkV6 };

// One TCP connection to a game server, for one connection attempt: connects with a time-out,
// frames and ciphers each outgoing command, polls the socket without blocking and reassembles
// incoming packets, answers the server's heartbeat, optionally sends its own, and reports every
// event to its owner through ISocket. A new connection gets a new NetDelegate.
//
// Threads: the owner calls in from one thread (the main thread: connect, sends, polls, close);
// the connect completion and the heartbeat run on the connection's own worker thread. One lock
// per connection covers the cipher state and the socket: from the start of ciphering until the
// write returns, and for the whole receive and deciphering of a packet. No lock is held while
// the owner is called.
class NetDelegate {
 public:
  static constexpr int STATE_IDLE = 0;
  static constexpr int STATE_CONNECTING = 1;
  static constexpr int STATE_CONNECTED = 2;
  static constexpr std::chrono::milliseconds kHeartbeatInterval{10000};
  // A packet that stops arriving part-way for this long fails the connection.
  static constexpr std::chrono::milliseconds kStallTimeout{30000};

  // Creates the non-blocking stream socket of the family; throws NetError when the system
  // cannot (for example IPv6 without IPv6 support). The connection keeps `profile` (none: the
  // active one).
  explicit NetDelegate(AddressFamily addressFamily,
                       std::shared_ptr<const ProtocolProfile> profile = ProtocolProfile::Active());
  // Closes the socket without reporting anything. Not from a report on the worker thread.
  ~NetDelegate();
  NetDelegate(const NetDelegate&) = delete;
  NetDelegate& operator=(const NetDelegate&) = delete;

  void Regiester(ISocket* socket);
  // Throws NetError for text that is not a numeric IPv4 or IPv6 address, or a port out of range.
  void SetIpAddress(const std::string& ipAddress, std::int32_t port);
  // Starts the connect and waits up to timeOut ms. True when the attempt ended in time (its
  // outcome is already reported); false after OnSocketConnectTimout (the attempt goes on) or a
  // failure to start.
  bool Connect(std::int32_t timeOut, bool isSendHeartBeat);
  bool Connected() const;  // exactly in STATE_CONNECTED
  int State() const;

  // Sends one command; dataLength 0 means all of dataBytes. Throws PacketError, before anything
  // is sent, for a length beyond dataBytes or a packet too large to cipher.
  bool Send(std::uint16_t mainCmdID, std::uint16_t subCmdID,
            std::span<const std::uint8_t> dataBytes, std::int32_t dataLength);
  bool Send(std::uint16_t mainCmdID, std::uint16_t subCmdID);  // header only
  // One receive poll: at most one packet, never blocking.
  void Recv();
  void Disconnect();

  // The traffic log line.
  static void ShowPackageName(std::uint16_t main, std::uint16_t sub, std::int32_t size,
                              bool isRecv);

  // Settings, before Connect.
  void SetHeartbeatInterval(std::chrono::milliseconds interval);
  void SetStallTimeout(std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
