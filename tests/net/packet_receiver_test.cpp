#include "net/packet_receiver.h"

#include <deque>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/global_def.h"
#include "net/net_error.h"
#include "net/packet_util.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = PacketFramer::Clock;
using Status = PacketFramer::Status;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Bytes that arrive when the test says so, as they would on a socket between polls.
class ArrivingSource : public ByteSource {
 public:
  void Arrive(const Bytes& bytes) { waiting_.insert(waiting_.end(), bytes.begin(), bytes.end()); }
  void Close() { closed_ = true; }
  Received Receive(std::span<std::uint8_t> into) override {
    // A close is reported once the waiting bytes are used up, so data sent before it is still
    // delivered, as on a real socket.
    if (waiting_.empty()) return {0, closed_};
    const std::size_t count = std::min(into.size(), waiting_.size());
    std::copy_n(waiting_.begin(), count, into.begin());
    waiting_.erase(waiting_.begin(), waiting_.begin() + count);
    return {count, false};
  }

 private:
  std::deque<std::uint8_t> waiting_;
  bool closed_ = false;
};

// One end's send stream: ciphers commands into the bytes that go on the wire.
class Sender {
 public:
  // A server's stream never carries a starting key; a client's first packet does.
  explicit Sender(bool isClient) {
    config_.Establish(ProtocolProfile::Default().initialKey);
    if (!isClient) config_._sendPacketCount = 1;
  }
  Bytes Packet(std::uint16_t main, std::uint16_t sub, const Bytes& body) {
    Bytes buffer(GlobalDef::SOCKET_BUFFER, 0);
    auto head = PacketUtil::Create<CMD_Head>();
    head.CommandInfo = {main, sub};
    std::memcpy(buffer.data(), &head, sizeof head);
    std::copy(body.begin(), body.end(), buffer.begin() + 8);
    const auto n = PacketUtil::EncryptBuffer(buffer, static_cast<std::uint16_t>(8 + body.size()),
                                             config_, ProtocolProfile::Default());
    buffer.resize(n);
    return buffer;
  }
  NetConfig& Config() { return config_; }

 private:
  NetConfig config_;
};

class PacketReceiverTest : public ::testing::Test {
 protected:
  PacketReceiverTest() { clientConfig_.Establish(ProtocolProfile::Default().initialKey); }

  PacketReceiver::Result Poll() { return receiver_.Poll(source_, now_); }
  ReceivedPacket PollPacket() {
    auto result = Poll();
    EXPECT_EQ(result.status, Status::kComplete);
    return result.packet;
  }
  // Turns the expected exception into text, so that one line can check the message. An exception
  // of another type passes through and fails the test.
  std::string PollFailure() {
    try {
      Poll();
    } catch (const ReceiveError& error) {
      return error.what();
    }
    return "no failure";
  }

  Sender server_{false};
  NetConfig clientConfig_;
  PacketReceiver receiver_{ProtocolProfile::Default(), clientConfig_, PacketReceiver::Peer::kServer,
                           1000ms};
  ArrivingSource source_;
  Clock::time_point now_ = Clock::now();
};

TEST_F(PacketReceiverTest, PacketInPiecesIsDeliveredOnceWhenWhole) {
  const Bytes body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Cut positions in a wire packet of 8 + 10 = 18 bytes: 3 is inside the header, 8 right behind
  // it, 12 inside the body, and 17 leaves one byte missing.
  for (std::vector<std::size_t> cuts : {std::vector<std::size_t>{3}, {8}, {12}, {1, 8, 9, 17}}) {
    SCOPED_TRACE(cuts.front());
    const Bytes wire = server_.Packet(11, 4, body);
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      source_.Arrive({wire.begin() + from, wire.begin() + cut});
      from = cut;
      EXPECT_EQ(Poll().status, Status::kIncomplete);
      EXPECT_EQ(Poll().status, Status::kIncomplete);  // nothing new: still waiting
    }
    source_.Arrive({wire.begin() + from, wire.end()});
    const ReceivedPacket packet = PollPacket();
    EXPECT_EQ(packet.mainCmd, 11);
    EXPECT_EQ(packet.subCmd, 4);
    EXPECT_EQ(packet.body, body);
    // Another poll finds nothing, so the packet is not delivered twice.
    EXPECT_EQ(Poll().status, Status::kIncomplete);
  }
}

TEST_F(PacketReceiverTest, PacketsWaitingTogetherComeOnePerPoll) {
  Bytes wire = server_.Packet(1, 1, {0xAA});
  const Bytes second = server_.Packet(1, 2, {});
  wire.insert(wire.end(), second.begin(), second.end());
  source_.Arrive(wire);
  // The first poll must leave the second packet's bytes for the next call, though both are waiting
  // already.
  EXPECT_EQ(PollPacket().subCmd, 1);
  const ReceivedPacket headerOnly = PollPacket();
  EXPECT_EQ(headerOnly.subCmd, 2);
  EXPECT_TRUE(headerOnly.body.empty());
}

TEST_F(PacketReceiverTest, LargestPacketFitsTheBuffer) {
  const Bytes body(GlobalDef::SOCKET_PACKET, 0x5A);
  source_.Arrive(server_.Packet(2, 2, body));
  EXPECT_EQ(PollPacket().body, body);
}

TEST_F(PacketReceiverTest, SizesOutsideThePacketRangeFail) {
  // 0 and 7 are shorter than the header and 8193 is one over the largest packet. The size stands
  // low byte first, so 8193, which is 0x2001, is written as 01 20.
  for (int size : {0, 7, 8193, 65535}) {
    SCOPED_TRACE(size);
    Bytes wire = server_.Packet(1, 1, {});
    wire[2] = static_cast<std::uint8_t>(size & 0xFF);
    wire[3] = static_cast<std::uint8_t>(size >> 8);
    source_.Arrive(wire);
    EXPECT_THAT(PollFailure(), HasSubstr("bad packet size " + std::to_string(size)));
  }
}

TEST_F(PacketReceiverTest, CorruptedPacketFailsItsCheckCode) {
  Bytes wire = server_.Packet(1, 1, {1, 2, 3});
  // Byte 9 is the second body byte. One flipped bit changes what it deciphers to, so the sum no
  // longer fits the check code.
  wire[9] ^= 0x40;
  source_.Arrive(wire);
  EXPECT_THAT(PollFailure(), HasSubstr("check code failed"));
}

TEST_F(PacketReceiverTest, GarbageAfterAValidPacketFails) {
  Bytes wire = server_.Packet(1, 1, {1});
  // The junk starts 05 3C 73 AA, so its size field reads 0xAA73 = 43635, far over the limit. The
  // test accepts any failure, since it does not matter which check stops it.
  for (int i = 0; i < 16; ++i) wire.push_back(static_cast<std::uint8_t>(0x37 * i + 5));
  source_.Arrive(wire);
  EXPECT_EQ(PollPacket().mainCmd, 1);
  EXPECT_NE(PollFailure(), "no failure");
}

TEST_F(PacketReceiverTest, PeerClosingBetweenPacketsIsNoFailure) {
  source_.Arrive(server_.Packet(1, 1, {}));
  source_.Close();
  EXPECT_EQ(PollPacket().mainCmd, 1);
  EXPECT_EQ(Poll().status, Status::kPeerClosed);
}

TEST_F(PacketReceiverTest, PeerClosingMidPacketFails) {
  struct CloseCase {
    // With 3 bytes the header is incomplete and the total still unknown, so the message counts
    // towards 8. With 10 the size is known: 8 + 5 = 13.
    std::size_t arrived;
    const char* progress;
  } cases[] = {{3, "after 3 of the 8 header bytes"}, {10, "after 10 of 13 bytes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrived);
    // Each case has its own source because a closed one stays closed. The receiver is shared, so
    // it must start a new packet after the first case has failed.
    ArrivingSource source;
    const Bytes wire = server_.Packet(1, 1, {1, 2, 3, 4, 5});
    source.Arrive({wire.begin(), wire.begin() + c.arrived});
    EXPECT_EQ(receiver_.Poll(source, now_).status, Status::kIncomplete);
    source.Close();
    try {
      receiver_.Poll(source, now_);
      ADD_FAILURE() << "no failure";
    } catch (const ReceiveError& error) {
      EXPECT_THAT(error.what(), HasSubstr("closed the connection in the middle of a packet"));
      EXPECT_THAT(error.what(), HasSubstr(c.progress));
    }
  }
}

TEST_F(PacketReceiverTest, PeerStallingMidPacketFails) {
  const Bytes wire = server_.Packet(1, 1, {1, 2, 3, 4, 5});
  source_.Arrive({wire.begin(), wire.begin() + 10});
  EXPECT_EQ(Poll().status, Status::kIncomplete);
  // After 999 ms of silence the receiver still waits; at exactly 1000 ms it fails.
  now_ += 999ms;
  EXPECT_EQ(Poll().status, Status::kIncomplete);
  now_ += 1ms;
  EXPECT_THAT(PollFailure(), HasSubstr("stalled in the middle of a packet: 10 of 13 bytes"));
}

TEST_F(PacketReceiverTest, SlowButSteadyPacketIsNoStall) {
  const Bytes wire = server_.Packet(1, 1, Bytes(20, 1));
  // The first 27 of 28 bytes come 900 ms apart, over 24 seconds in all. This passes because the
  // limit applies to each gap and not to the whole packet.
  for (std::size_t i = 0; i + 1 < wire.size(); ++i) {
    source_.Arrive({wire[i]});
    now_ += 900ms;
    EXPECT_EQ(Poll().status, Status::kIncomplete);
  }
  source_.Arrive({wire.back()});
  EXPECT_EQ(PollPacket().body, Bytes(20, 1));
}

TEST_F(PacketReceiverTest, IdleConnectionBetweenPacketsIsNoStall) {
  // An hour passes with no byte of a packet received, so there is nothing to stall.
  now_ += 1h;
  EXPECT_EQ(Poll().status, Status::kIncomplete);
}

// The server's side: the client's first packet carries the key both of the server's streams
// continue from, so the conversation deciphers both ways.
TEST(PacketReceiverServerSideTest, FollowsTheClientsStartingKey) {
  NetConfig serverConfig;
  serverConfig.Establish(ProtocolProfile::Default().initialKey);
  serverConfig._sendPacketCount = 1;
  PacketReceiver server(ProtocolProfile::Default(), serverConfig, PacketReceiver::Peer::kClient,
                        1000ms);

  Sender client(true);
  NetConfig& clientConfig = client.Config();
  PacketReceiver clientReceiver(ProtocolProfile::Default(), clientConfig,
                                PacketReceiver::Peer::kServer, 1000ms);

  ArrivingSource toServer;
  toServer.Arrive(client.Packet(1, 100, {1, 2, 3}));
  toServer.Arrive(client.Packet(1, 101, {}));
  auto first = server.Poll(toServer, Clock::now());
  ASSERT_EQ(first.status, Status::kComplete);
  EXPECT_EQ(first.packet.subCmd, 100);
  EXPECT_EQ(first.packet.body, (Bytes{1, 2, 3}));
  EXPECT_EQ(server.Poll(toServer, Clock::now()).packet.subCmd, 101);

  Bytes reply(GlobalDef::SOCKET_BUFFER, 0);
  auto head = PacketUtil::Create<CMD_Head>();
  head.CommandInfo = {1, 200};
  std::memcpy(reply.data(), &head, sizeof head);
  reply[8] = 42;
  reply.resize(PacketUtil::EncryptBuffer(reply, 9, serverConfig, ProtocolProfile::Default()));
  ArrivingSource toClient;
  toClient.Arrive(reply);
  auto answer = clientReceiver.Poll(toClient, Clock::now());
  ASSERT_EQ(answer.status, Status::kComplete);
  EXPECT_EQ(answer.packet.subCmd, 200);
  EXPECT_EQ(answer.packet.body, Bytes{42});
}

TEST(PacketReceiverServerSideTest, FirstPacketTooShortForAKeyFails) {
  NetConfig config;
  PacketReceiver server(ProtocolProfile::Default(), config, PacketReceiver::Peer::kClient, 1000ms);
  Sender laterPacketsOnly(false);
  ArrivingSource source;
  source.Arrive(laterPacketsOnly.Packet(1, 1, {}));
  EXPECT_THROW(server.Poll(source, Clock::now()), ReceiveError);
}

}  // namespace
}  // namespace net
