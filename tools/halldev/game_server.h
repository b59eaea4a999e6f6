#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol_profile.h"
#include "tools/halldev/reply_script.h"

namespace halldev {

// Something that happened on one of the server's client connections.
struct ServerEvent {
  enum class Kind {
    kAccepted,        // a client connected
    kCommand,         // a command other than the heartbeat arrived
    kHeartbeat,       // the client's own heartbeat (empty body); the server answers it
    kHeartbeatEcho,   // the client's answer to a heartbeat of the server (its 4-byte body)
    kClientClosed,    // the client closed the connection
    kFailure,         // the client's bytes did not make valid packets; the connection is closed
    kClosedByScript,  // a "close" step ended the connection
  };
  Kind kind;
  int client = 0;  // 1 for the first connection, 2 for the next, ...
  std::uint16_t mainCmd = 0;
  std::uint16_t subCmd = 0;
  std::vector<std::uint8_t> body;
  std::string text;  // kFailure: what was wrong; kAccepted: the client's address
};

std::string Describe(const ServerEvent& event);

// halldev's game server: speaks the hall's binary protocol to any number of clients and replies
// from a script. Each client's first packet carries the starting key of the client's stream;
// the server deciphers with it and ciphers its own packets with a stream of its own that the
// client's receive side follows. Runs on one worker thread of its own.
class GameServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;                               // 0: any free port (see Port())
    std::shared_ptr<const net::ProtocolProfile> profile;  // none: ProtocolProfile::Active()
    // Called on the server's thread for every event, in order.
    std::function<void(const ServerEvent&)> onEvent;
  };

  // Listens at once; throws std::runtime_error when the address cannot be resolved or bound.
  GameServer(ReplyScript script, Options options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  std::uint16_t Port() const;

  // Every event so far, and a wait (bounded by timeout) until `done` holds for them.
  std::vector<ServerEvent> Events() const;
  bool WaitFor(const std::function<bool(const std::vector<ServerEvent>&)>& done,
               std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace halldev
