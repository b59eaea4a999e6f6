/*
 * Turns waiting bytes into at most one deciphered packet per call. Poll drives the framer, and
 * Decipher works in place in the framer's buffer, then copies the body out. The key streams in the
 * shared NetConfig advance with each packet, so packets must be deciphered once each, in arrival
 * order.
 */
#include "net/packet_receiver.h"

#include <cstring>

#include "net/net_error.h"
#include "net/packet_util.h"

namespace net {
namespace {
constexpr int kHeadSize = sizeof(CMD_Head);
constexpr int kKeySize = 4;
}  // namespace

PacketReceiver::Result PacketReceiver::Poll(ByteSource& source,
                                            PacketFramer::Clock::time_point now) {
  Result result;
  try {
    result.status = framer_.Poll(source, now);
    if (result.status == PacketFramer::Status::kComplete) result.packet = Decipher();
  } catch (...) {
    // This drops the framing only; the key streams and keyTaken_ are not rolled back.
    framer_.Reset();
    throw;
  }
  // Reset comes after Decipher, which still needs the framer's packet size.
  if (result.status == PacketFramer::Status::kComplete) framer_.Reset();
  return result;
}

ReceivedPacket PacketReceiver::Decipher() {
  std::span<std::uint8_t> buffer = framer_.Buffer();
  int size = framer_.PacketSize();
  if (peer_ == Peer::kClient && !keyTaken_) {
    // Both of our streams continue from the client's starting key, as the client's do.
    if (size < kHeadSize + kKeySize)
      throw ReceiveError("the client's first packet has " + std::to_string(size) +
                         " bytes, too few to carry its starting key");
    std::uint32_t key;
    std::memcpy(&key, buffer.data() + kHeadSize, kKeySize);
    // The ranges may overlap, hence memmove. In a 20-byte packet, bytes 12 to 19 move to 8 and
    // size becomes 16.
    std::memmove(buffer.data() + kHeadSize, buffer.data() + kHeadSize + kKeySize,
                 size - kHeadSize - kKeySize);
    size -= kKeySize;
    netConfig_._recvXorKey = netConfig_._sendXorKey = key;
    keyTaken_ = true;
  }
  if (PacketUtil::DencryptBuffer(buffer, static_cast<std::uint16_t>(size), netConfig_, profile_) ==
      0)
    throw ReceiveError("check code failed: a packet of " + std::to_string(size) +
                       " bytes did not decipher to its check code");
  const auto head = PacketUtil::BytesToStruct<CMD_Head>(buffer, 0, kHeadSize);
  ReceivedPacket packet;
  packet.mainCmd = head.CommandInfo.wMainCmdID;
  packet.subCmd = head.CommandInfo.wSubCmdID;
  // The end comes from size, because the header's wPacketSize still counts a removed key.
  packet.body.assign(buffer.begin() + kHeadSize, buffer.begin() + size);
  return packet;
}

}  // namespace net
