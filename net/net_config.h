#pragma once

#include <cstdint>

namespace net {

// Cipher state of one connection: each direction is one continuous stream of XOR keys and
// substitution offsets, carried from packet to packet.
struct NetConfig {
  std::uint32_t _recvXorKey = 0;
  std::uint32_t _sendXorKey = 0;
  std::uint8_t _recvRound = 0;
  std::uint8_t _sendRound = 0;
  std::int32_t _sendPacketCount = 0;

  // Both streams start from the profile's initial key when the connection is established.
  void Establish(std::uint32_t initialKey) {
    _recvXorKey = _sendXorKey = initialKey;
    _recvRound = _sendRound = 0;
  }
  // On close keys and offsets return to zero; the packet count only grows.
  void Reset() { Establish(0); }
};

}  // namespace net
