// Arbitrary byte streams through the receive path (framing and deciphering, no socket), on
// either end of a connection, in arbitrary pieces, with the peer closing or going quiet at the
// end. Every stream ends in packets, a ReceiveError or waiting: never a crash or a read outside
// the packet buffer.
#include <chrono>
#include <cstdlib>

#include "net/global_def.h"
#include "net/net_error.h"
#include "net/packet_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  if (size < 1) return 0;
  // The first byte chooses the end, whether the peer closes at the end, and the piece size.
  const std::uint8_t mode = data[0];
  const auto peer =
      (mode & 1) ? net::PacketReceiver::Peer::kClient : net::PacketReceiver::Peer::kServer;
  const bool closeAtEnd = mode & 2;
  const std::size_t piece = (mode >> 2) == 0 ? SIZE_MAX : (mode >> 2);

  const auto& profile = net::ProtocolProfile::Default();
  net::NetConfig config;
  config.Establish(profile.initialKey);
  net::PacketReceiver receiver(profile, config, peer, 1000ms);
  net::SpanSource source({data + 1, size - 1}, piece, closeAtEnd);
  auto now = net::PacketFramer::Clock::time_point{};
  for (int idlePolls = 0; idlePolls < 4;) {
    const std::size_t before = source.Remaining();
    net::PacketReceiver::Result result;
    try {
      result = receiver.Poll(source, now);
    } catch (const net::ReceiveError&) {
      return 0;  // the connection would close here
    }
    if (result.status == net::PacketFramer::Status::kPeerClosed) return 0;
    if (result.status == net::PacketFramer::Status::kComplete &&
        result.packet.body.size() > static_cast<std::size_t>(net::GlobalDef::SOCKET_PACKET))
      std::abort();
    if (result.status != net::PacketFramer::Status::kComplete && before == 0) {
      now += 600ms;  // nothing more arrives
      ++idlePolls;
    }
  }
  return 0;
}
