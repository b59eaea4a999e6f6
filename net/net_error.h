#pragma once

#include <stdexcept>
#include <string>

namespace net {

// Errors of the networking area that reach the caller (and, through the bindings, the scripts).
class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command buffer operation that cannot be carried out (overflow, bad sizes).
class CmdDataError : public NetError {
 public:
  using NetError::NetError;
};

// A packet that cannot be ciphered or deciphered as asked (too large, too small).
class PacketError : public NetError {
 public:
  using NetError::NetError;
};

// Received bytes that do not make a valid packet, or a peer that stops or leaves mid-packet.
class ReceiveError : public NetError {
 public:
  using NetError::NetError;
};

// A protocol profile that cannot be read or fails its checks.
class ProtocolProfileError : public NetError {
 public:
  using NetError::NetError;
};

}  // namespace net
