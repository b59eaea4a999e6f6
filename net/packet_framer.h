#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "net/global_def.h"

namespace net {

// Where received bytes come from: a socket, or memory in tests and fuzzing.
class ByteSource {
 public:
  struct Received {
    std::size_t count = 0;
    bool closed = false;  // the peer closed its side: nothing more will come
  };
  virtual ~ByteSource() = default;
  // Copies up to into.size() bytes that are waiting, without blocking; count 0 when none are.
  // Throws for a failure of the source itself.
  virtual Received Receive(std::span<std::uint8_t> into) = 0;
};

// Bytes from memory, handed out at most `chunk` at a time so that reads can split packets
// anywhere; once they are used up, the source reports nothing waiting or, if asked, closed.
class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes, std::size_t chunk = SIZE_MAX,
                      bool closeAtEnd = false)
      : bytes_(bytes), chunk_(chunk), closeAtEnd_(closeAtEnd) {}
  Received Receive(std::span<std::uint8_t> into) override;
  std::size_t Remaining() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t chunk_;
  bool closeAtEnd_;
};

// Reassembles packets from a byte stream, one at a time, in a fixed buffer: first the 8-byte
// header, whose clear wPacketSize gives the length, then the body. A partial packet stays
// across polls. Everything it is given is treated as hostile: sizes outside 8..SOCKET_BUFFER,
// a peer that closes mid-packet and a peer that stalls mid-packet throw ReceiveError.
class PacketFramer {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Status {
    kIncomplete,  // no whole packet yet
    kComplete,    // Packet() holds one whole packet, still ciphered
    kPeerClosed,  // the peer closed between packets
  };

  explicit PacketFramer(std::chrono::milliseconds stallTimeout) : stallTimeout_(stallTimeout) {}

  // At most two receives (the rest of the header, then the rest of the body); completes at most
  // one packet. After kComplete the caller handles the packet, then calls Reset.
  Status Poll(ByteSource& source, Clock::time_point now);
  void Reset();
  void SetStallTimeout(std::chrono::milliseconds stallTimeout) { stallTimeout_ = stallTimeout; }

  // The packet buffer: the packet at its start, with room after it for the cipher's pad.
  std::span<std::uint8_t> Buffer() { return _buffer; }
  int PacketSize() const { return _packetSize; }
  bool MidPacket() const { return _headCount > 0; }

 private:
  std::string Progress() const;
  bool ReceiveInto(ByteSource& source, std::uint8_t* at, int wanted, int& count);

  std::array<std::uint8_t, GlobalDef::SOCKET_BUFFER> _buffer{};
  int _headSize = 8;
  int _headCount = 0;
  int _dataCount = 0;
  int _packetSize = 0;
  std::chrono::milliseconds stallTimeout_;
  Clock::time_point lastProgress_{};
};

}  // namespace net
