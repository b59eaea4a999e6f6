#pragma once

#include <cstdint>

namespace net {

// Fixed constants of the game protocol. The values a deployment must match with its servers
// (packet key, substitution tables, key step) are in ProtocolProfile.
struct GlobalDef {
  static constexpr std::uint8_t SOCKET_VER = 0x8C;  // version byte of every outgoing header
  static constexpr int SOCKET_BUFFER = 8192;        // no packet is larger
  static constexpr int SOCKET_PACKET = 8184;        // largest body: the buffer minus the header
  static constexpr std::uint16_t MDM_KN_COMMAND = 3;
  static constexpr std::uint16_t SUB_KN_DETECT_SOCKET = 5;     // heartbeat
  static constexpr std::uint16_t SUB_KN_SHUT_DOWN_SOCKET = 9;  // no special treatment
};

}  // namespace net
