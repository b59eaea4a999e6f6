#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "net/net_config.h"
#include "net/packet_framer.h"
#include "net/protocol_profile.h"

namespace net {

struct ReceivedPacket {
  std::uint16_t mainCmd = 0;
  std::uint16_t subCmd = 0;
  std::vector<std::uint8_t> body;  // exact size; empty for a header-only packet
};

// The receive side of a connection without its socket: frames packets from a byte source and
// deciphers each with the connection's NetConfig. The caller serialises its use of that
// NetConfig with the sends that share it.
class PacketReceiver {
 public:
  enum class Peer {
    kServer,  // we are the client: packets come from a server and never carry a key
    kClient,  // we are a server: the client's first packet carries its starting key at offset 8
  };
  struct Result {
    PacketFramer::Status status = PacketFramer::Status::kIncomplete;
    ReceivedPacket packet;  // when status is kComplete
  };

  PacketReceiver(const ProtocolProfile& profile, NetConfig& netConfig, Peer peer,
                 std::chrono::milliseconds stallTimeout)
      : profile_(profile), netConfig_(netConfig), peer_(peer), framer_(stallTimeout) {}

  // One poll: at most one packet. Throws ReceiveError for a bad size, a check code that does not
  // verify, a first client packet too short for its key, or a peer that closes or stalls
  // mid-packet; the partial packet is dropped.
  Result Poll(ByteSource& source, PacketFramer::Clock::time_point now);
  void Reset() { framer_.Reset(); }
  void SetStallTimeout(std::chrono::milliseconds stallTimeout) {
    framer_.SetStallTimeout(stallTimeout);
  }

 private:
  ReceivedPacket Decipher();

  const ProtocolProfile& profile_;
  NetConfig& netConfig_;
  Peer peer_;
  bool keyTaken_ = false;
  PacketFramer framer_;
};

}  // namespace net
