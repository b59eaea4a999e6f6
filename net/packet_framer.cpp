/*
 * Cuts a byte stream into packets across as many polls as it takes. Poll resumes from the header
 * and body counts, which ReceiveInto advances, and a packet size of 0 means the header has not
 * been read yet. After a complete packet the counts stay full and no new bytes are taken until
 * Reset.
 */
#include "net/packet_framer.h"

#include <algorithm>
#include <cstring>

#include "net/net_error.h"

namespace net {

ByteSource::Received SpanSource::Receive(std::span<std::uint8_t> into) {
  // A close is reported only by a call after the one that handed out the last byte.
  if (bytes_.empty()) return {0, closeAtEnd_};
  const std::size_t count = std::min({into.size(), chunk_, bytes_.size()});
  if (count > 0) std::memcpy(into.data(), bytes_.data(), count);
  bytes_ = bytes_.subspan(count);
  return {count, false};
}

std::string PacketFramer::Progress() const {
  if (_headCount < _headSize)
    return std::to_string(_headCount) + " of the " + std::to_string(_headSize) + " header bytes";
  return std::to_string(_headSize + _dataCount) + " of " + std::to_string(_packetSize) + " bytes";
}

// Receives up to `wanted` bytes at `at`; false when the peer closed between packets.
bool PacketFramer::ReceiveInto(ByteSource& source, std::uint8_t* at, int wanted, int& count) {
  const ByteSource::Received received = source.Receive({at, static_cast<std::size_t>(wanted)});
  if (received.closed) {
    if (MidPacket())
      throw ReceiveError("the peer closed the connection in the middle of a packet, after " +
                         Progress());
    return false;
  }
  // The cap keeps the count within the part of the buffer that was offered.
  count += static_cast<int>(std::min<std::size_t>(received.count, wanted));
  return true;
}

PacketFramer::Status PacketFramer::Poll(ByteSource& source, Clock::time_point now) {
  const int before = _headCount + _dataCount;
  Status status = Status::kIncomplete;
  if (_headCount < _headSize &&
      !ReceiveInto(source, _buffer.data() + _headCount, _headSize - _headCount, _headCount))
    return Status::kPeerClosed;
  if (_headCount == _headSize) {
    if (_packetSize == 0) {
      // The size is little-endian: bytes 0x2C 0x01 give 44 + 256 = 300, so a body of 292 follows.
      const int size = _buffer[2] | (_buffer[3] << 8);
      if (size < _headSize || size > GlobalDef::SOCKET_BUFFER)
        throw ReceiveError("bad packet size " + std::to_string(size) +
                           " in a header: packets have " + std::to_string(_headSize) + " to " +
                           std::to_string(GlobalDef::SOCKET_BUFFER) + " bytes");
      _packetSize = size;
    }
    const int bodySize = _packetSize - _headSize;
    // Mid-packet here, so a close throws rather than returning.
    if (_dataCount < bodySize)
      ReceiveInto(source, _buffer.data() + _headSize + _dataCount, bodySize - _dataCount,
                  _dataCount);
    // A packet of size 8 has no body and completes here without a second receive.
    if (_dataCount == bodySize) status = Status::kComplete;
  }

  // Any new byte restarts the stall clock. Silence between packets never counts, since MidPacket
  // is false then.
  if (_headCount + _dataCount > before) {
    lastProgress_ = now;
  } else if (MidPacket() && now - lastProgress_ >= stallTimeout_) {
    throw ReceiveError(
        "the peer stalled in the middle of a packet: " + Progress() +
        " arrived, then nothing for " +
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress_).count()) +
        " ms");
  }
  return status;
}

void PacketFramer::Reset() {
  _headCount = _dataCount = _packetSize = 0;
}

}  // namespace net
