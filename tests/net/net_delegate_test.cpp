/*
 * Drives a NetDelegate over real loopback sockets and checks what its owner is told, in which
 * order, and what the far end receives. Most tests hand a JSON script to Serve, then call Connect,
 * which takes the port from that server and so must come second. The test thread then polls with
 * Recv, while Recorder collects the client's reports and the server collects its own events, and
 * both lists are compared with the expected ones. Where the scripted server is too well behaved, a
 * bare acceptor stands in: one that never reads, has just closed, or has a full queue. The last
 * few tests need no peer.
 */
#include "net/net_delegate.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <asio.hpp>

#include "engine/log.h"
#include "net/cmd_data.h"
#include "net/global_def.h"
#include "net/isocket.h"
#include "net/net_error.h"
#include "tests/net/loopback.h"
#include "tools/halldev/game_server.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using halldev::GameServer;
using halldev::ReplyScript;
using halldev::ServerEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // an upper bound for things that happen at once on loopback

// The owner's side: every report, in order, from whichever thread made it.
class Recorder : public ISocket {
 public:
  // The text is filled only for an exception, and the command numbers and body only for a receive;
  // the other kinds leave them zero and empty.
  struct Report {
    std::string kind;  // success, disconnect, timeout, exception, receive
    std::string text;
    int mainCmd = 0;
    int subCmd = 0;
    Bytes body;
  };

  void OnSocketConnectSuccess(NetDelegate&) override { Add("success"); }
  void OnSocketDisConnect(NetDelegate&) override { Add("disconnect"); }
  void OnSocketConnectTimout(NetDelegate&) override { Add("timeout"); }
  void OnSocketException(NetDelegate&, const std::string& exception) override {
    Add("exception", exception);
  }
  void ReceiveMessage(NetDelegate&, std::int32_t mainCmd, std::int32_t subCmd, Bytes dataBytes,
                      std::uint16_t dataSize) override {
    EXPECT_EQ(dataBytes.size(), dataSize);
    Add("receive", "", mainCmd, subCmd, std::move(dataBytes));
  }

  // Hands out a copy made under the lock, so a test can index and walk it while another thread is
  // still adding reports. A copy does not grow: take a new one after further polling.
  std::vector<Report> Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const auto& report : Reports()) kinds.push_back(report.kind);
    return kinds;
  }
  bool Has(const std::string& kind) const {
    const auto kinds = Kinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  }
  // Blocks without calling Recv, so it suits only reports that come from another thread, such as a
  // late connect. It scans the whole list, so a report made before the call satisfies it at once.
  bool WaitFor(const std::string& kind) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] {
      return std::any_of(reports_.begin(), reports_.end(),
                         [&](const Report& r) { return r.kind == kind; });
    });
  }

 private:
  void Add(std::string kind, std::string text = {}, int mainCmd = 0, int subCmd = 0,
           Bytes body = {}) {
    {
      std::lock_guard lock(mutex_);
      reports_.push_back({std::move(kind), std::move(text), mainCmd, subCmd, std::move(body)});
    }
    // Notified after the lock is released, so a woken waiter can take the mutex straight away.
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Report> reports_;
};

// The count is a minimum, not an exact number. A test that cares about more events than that has
// to look at the list itself.
bool WaitForServer(const GameServer& server, ServerEvent::Kind kind, int count = 1) {
  return server.WaitFor(
      [&](const std::vector<ServerEvent>& events) {
        return std::count_if(events.begin(), events.end(),
                             [&](const ServerEvent& e) { return e.kind == kind; }) >= count;
      },
      kPatience);
}

// Keeps the order of the events, so index 0 is the first of its kind. The result may be empty,
// which is why callers wait for the event before they index.
std::vector<ServerEvent> ServerEvents(const GameServer& server, ServerEvent::Kind kind) {
  std::vector<ServerEvent> matching;
  for (auto& event : server.Events())
    if (event.kind == kind) matching.push_back(event);
  return matching;
}

std::string FamilyName(AddressFamily family) {
  return family == AddressFamily::InterNetworkV6 ? "IPv6" : "IPv4";
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not search an unnamed namespace
// for a type declared outside it. The unnamed namespace is therefore closed before this function
// and opened again after it.
void PrintTo(AddressFamily family, std::ostream* out) {
  *out << FamilyName(family);
}

namespace {

// A client connection to halldev's game server on loopback, polled as the main thread would.
class LoopbackBase : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this function only. It skips the whole test because the callers are
  // SetUp methods, after which GoogleTest does not run the body.
  void UseFamily(AddressFamily family) {
    family_ = family;
    if (family == AddressFamily::InterNetworkV6 && !net_test::Ipv6LoopbackAvailable())
      GTEST_SKIP() << "IPv6 loopback (::1) is not available on this machine";
  }

  const char* Host() const {
    return family_ == AddressFamily::InterNetworkV6 ? "::1" : "127.0.0.1";
  }

  void Serve(const std::string& script) {
    GameServer::Options options;
    options.host = Host();
    server_ = std::make_unique<GameServer>(ReplyScript::Parse(script, "test script"), options);
  }

  std::unique_ptr<NetDelegate> NewClient(std::uint16_t port) {
    auto client = std::make_unique<NetDelegate>(family_);
    client->Regiester(&owner_);
    // Short enough for a stall to end the connection well inside the 10 s of kPatience.
    client->SetStallTimeout(300ms);
    client->SetIpAddress(Host(), port);
    return client;
  }

  // Creates the client and connects it to the server.
  void Connect(bool heartbeat = false) {
    client_ = NewClient(server_->Port());
    if (heartbeat) client_->SetHeartbeatInterval(50ms);
    ASSERT_TRUE(client_->Connect(5000, heartbeat));
    ASSERT_TRUE(client_->Connected());
  }

  // Polls, as the fixed step would, until `done` holds.
  bool PollUntil(const std::function<bool()>& done) {
    // Recv runs before the condition is tested, so even a condition that already holds costs one
    // poll. That poll may bring in another packet.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      client_->Recv();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Looks at all reports so far, so it cannot wait for a second one of the same kind; use the
  // predicate form for that. A literal such as "receive" selects this overload because it is not
  // callable.
  bool PollUntil(const std::string& kind) {
    return PollUntil([&] { return owner_.Has(kind); });
  }

  AddressFamily family_ = AddressFamily::InterNetwork;
  // Members are destroyed in reverse order, so the client goes first, while the owner registered
  // with it and the server still exist.
  Recorder owner_;
  std::unique_ptr<GameServer> server_;
  std::unique_ptr<NetDelegate> client_;
};

class LoopbackTest : public LoopbackBase, public ::testing::WithParamInterface<AddressFamily> {
 protected:
  void SetUp() override { UseFamily(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Families, LoopbackTest,
                         ::testing::Values(AddressFamily::InterNetwork,
                                           AddressFamily::InterNetworkV6),
                         [](const auto& info) { return FamilyName(info.param); });

TEST_P(LoopbackTest, CommandsTravelBothWays) {
  Serve(R"({"replies": [{"on": {"main": 1, "sub": 100}, "steps": [
      {"send": {"main": 1, "sub": 101, "body": [{"int": 7}, {"string": "牌", "len": 8}]}},
      {"send": {"main": 1, "sub": 102}}]}]})");
  Connect();
  CCmdData command(CCmdData::STYLE_DEFAULT_FILL);
  command.setCmdInfo(1, 100);
  // One byte followed by an int makes the alignment visible: the int starts at offset 4, with
  // three fill bytes before it.
  command.pushbyte(1);
  command.pushint(258);
  const auto& buffer = command.getDataBuffer();
  ASSERT_TRUE(client_->Send(1, 100, buffer, command.getDataSize()));

  ASSERT_TRUE(WaitForServer(*server_, ServerEvent::Kind::kCommand));
  const auto received = ServerEvents(*server_, ServerEvent::Kind::kCommand);
  EXPECT_EQ(received[0].mainCmd, 1);
  EXPECT_EQ(received[0].subCmd, 100);
  // The byte 1 and three zero fill bytes, then 258, which is 0x0102, with its low byte first: 2,
  // 1, 0, 0.
  EXPECT_EQ(received[0].body, (Bytes{1, 0, 0, 0, 2, 1, 0, 0}));

  ASSERT_TRUE(PollUntil("receive"));
  auto reports = owner_.Reports();
  // The last report can only be the first reply here, since PollUntil stops at the first receive
  // and one poll delivers one packet.
  ASSERT_EQ(reports.back().subCmd, 101);
  CCmdData reply;
  reply.setCmdInfo(1, 101);
  reply.recvPacket(reports.back().body, static_cast<std::uint16_t>(reports.back().body.size()));
  EXPECT_EQ(reply.readint(), 7);
  // The field is 8 bytes on the wire and 6 of them are padding, so the character took two there.
  // The padding zeros are kept in the result, not trimmed.
  EXPECT_EQ(reply.readstring(8), std::string("牌") + std::string(6, '\0'));

  // One packet per poll: the header-only reply comes on a later poll.
  ASSERT_TRUE(PollUntil([&] { return owner_.Reports().back().subCmd == 102; }));
  reports = owner_.Reports();
  EXPECT_TRUE(reports.back().body.empty());
  EXPECT_THAT(owner_.Kinds(), ElementsAre("success", "receive", "receive"));
}

TEST_P(LoopbackTest, ServerHeartbeatIsAnsweredWithItsBodyAndNotReported) {
  Serve(R"({"heartbeatMs": 20})");
  Connect();
  ASSERT_TRUE(client_->Send(9, 9));  // the server's heartbeats start once it has our key
  // The wait has to poll, because WaitForServer alone would never call Recv and so never let the
  // client take in a heartbeat.
  ASSERT_TRUE(PollUntil(
      [&] { return ServerEvents(*server_, ServerEvent::Kind::kHeartbeatEcho).size() >= 2; }));
  const auto echoes = ServerEvents(*server_, ServerEvent::Kind::kHeartbeatEcho);
  ASSERT_GE(echoes.size(), 2u);
  // The server's bodies count up from 1 as four-byte integers, low byte first, so these two values
  // show that the first two heartbeats were answered in order and with their own bodies.
  EXPECT_EQ(echoes[0].body, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(echoes[1].body, (Bytes{2, 0, 0, 0}));
  EXPECT_THAT(owner_.Kinds(), ElementsAre("success"));
}

TEST_P(LoopbackTest, ClientHeartbeatRunsOnlyWhenAsked) {
  Serve("{}");
  Connect(true);
  // Nothing calls Recv during this wait, so the three beats show that the client's heartbeat does
  // not depend on polling.
  ASSERT_TRUE(WaitForServer(*server_, ServerEvent::Kind::kHeartbeat, 3));
  EXPECT_TRUE(ServerEvents(*server_, ServerEvent::Kind::kHeartbeat)[0].body.empty());
  // The server answers each with four bytes of its own, which come back to it.
  ASSERT_TRUE(PollUntil(
      [&] { return !ServerEvents(*server_, ServerEvent::Kind::kHeartbeatEcho).empty(); }));
  // The length tells the echo from the client's own beat, whose body is empty.
  EXPECT_EQ(ServerEvents(*server_, ServerEvent::Kind::kHeartbeatEcho)[0].body.size(), 4u);
  EXPECT_THAT(owner_.Kinds(), ElementsAre("success"));
}

TEST_P(LoopbackTest, NoHeartbeatWithoutTheFlag) {
  Serve("{}");
  Connect(false);
  client_->SetHeartbeatInterval(10ms);
  // A command that arrives proves the connection works, so the silence checked below cannot come
  // from a dead one.
  ASSERT_TRUE(client_->Send(1, 1));
  ASSERT_TRUE(WaitForServer(*server_, ServerEvent::Kind::kCommand));
  // At 10ms a beat, this leaves time for about twenty, so none at all means the flag kept the
  // heartbeat off.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(ServerEvents(*server_, ServerEvent::Kind::kHeartbeat).empty());
}

TEST_P(LoopbackTest, OwnerCloseReportsOnlyTheDisconnect) {
  Serve("{}");
  Connect();
  client_->Disconnect();
  EXPECT_EQ(client_->State(), NetDelegate::STATE_IDLE);
  // A close by the owner gives no exception, unlike the closes by the server in kFaults, which
  // report one before the disconnect.
  EXPECT_THAT(owner_.Kinds(), ElementsAre("success", "disconnect"));
  ASSERT_TRUE(WaitForServer(*server_, ServerEvent::Kind::kClientClosed));

  // Afterwards: polls do nothing, sends find no socket, a second close still reports.
  client_->Recv();
  EXPECT_FALSE(client_->Send(1, 1));
  client_->Disconnect();
  const auto reports = owner_.Reports();
  // The four are success and disconnect from before, then the exception from Send and the
  // disconnect from the second close. The Recv added none.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[2].kind, "exception");
  EXPECT_EQ(reports[2].text, "Socket is null!");
  EXPECT_EQ(reports[3].kind, "disconnect");
}

TEST_P(LoopbackTest, SendsThatCannotBeCipheredThrowBeforeSending) {
  Serve("{}");
  Connect();
  const Bytes big(GlobalDef::SOCKET_PACKET, 1);
  // The first packet carries the key: four bytes less room.
  EXPECT_THROW(client_->Send(1, 1, big, 0), PacketError);
  // With the 8 header bytes this would make 8198, past the 8192 a packet may have.
  EXPECT_THROW(client_->Send(1, 1, big, 8190), PacketError);
  EXPECT_THROW(client_->Send(1, 1, big, -1), PacketError);
  const CCmdData whole;  // size 0 stands for the whole 8192-byte buffer
  EXPECT_THROW(client_->Send(1, 1, whole.getDataBuffer(), 0), PacketError);
  // The refused sends did not use up the first packet, so this one still carries the key and
  // SOCKET_PACKET - 4 is the most it can hold.
  ASSERT_TRUE(client_->Send(1, 1, big, GlobalDef::SOCKET_PACKET - 4));
  // The key has gone out, so a full SOCKET_PACKET fits now. Size 0 means the whole vector, which
  // the comparison below confirms.
  ASSERT_TRUE(client_->Send(1, 2, big, 0));
  ASSERT_TRUE(WaitForServer(*server_, ServerEvent::Kind::kCommand, 2));
  EXPECT_EQ(ServerEvents(*server_, ServerEvent::Kind::kCommand)[1].body, big);
  EXPECT_TRUE(ServerEvents(*server_, ServerEvent::Kind::kFailure).empty());
}

// Each fault of the server reaches the owner as the reports the connection's rules give, in
// order, and the connection closes cleanly.
struct FaultCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* steps;  // the reply to command (1, 1)
  // The complete expected sequence. The test polls until the last entry shows up, so that entry
  // must not also occur earlier in the list.
  std::vector<std::string> kinds;
  const char* exceptionText;  // a fragment of the exception's text, if any
};

// Cut and split offsets count from the start of the packet, header included. Two ints give 8 + 8 =
// 16 bytes, so splits at 3, 8 and 12 fall inside the header, right after it and inside the body. A
// long also gives 16, so a cut at 12 leaves 4 body bytes sent. SplitPacket and Delay are no
// failures: their lists end in a receive and the connection stays open.
const FaultCase kFaults[] = {
    {"SplitPacket",
     R"([{"send": {"main": 2, "sub": 2, "body": [{"int": 5}, {"int": 6}]},
        "splitAt": [3, 8, 12]}])",
     {"success", "receive"},
     ""},
    {"Delay", R"([{"delayMs": 50}, {"send": {"main": 2, "sub": 2}}])", {"success", "receive"}, ""},
    {"DropBetweenPackets",
     R"([{"close": true}])",
     {"success", "exception", "disconnect"},
     "The server is not connected !!!"},
    {"BadCheckCode",
     R"([{"send": {"main": 2, "sub": 2}, "badCheckCode": true}])",
     {"success", "exception", "disconnect"},
     "check code failed"},
    {"SizeAbove8192",
     R"([{"send": {"main": 2, "sub": 2}, "packetSize": 9000}])",
     {"success", "exception", "disconnect"},
     "bad packet size 9000"},
    {"SizeBelow8",
     R"([{"send": {"main": 2, "sub": 2}, "packetSize": 4}])",
     {"success", "exception", "disconnect"},
     "bad packet size 4"},
    {"GarbageAfterAPacket",
     R"([{"send": {"main": 2, "sub": 2}}, {"garbage": "0d f0 ff ff 01 02 03 04"}])",
     {"success", "receive", "exception", "disconnect"},
     "bad packet size 65535"},
    {"CloseMidHeader",
     R"([{"send": {"main": 2, "sub": 2}, "cutAt": 3}, {"close": true}])",
     {"success", "exception", "disconnect"},
     "after 3 of the 8 header bytes"},
    {"CloseMidBody",
     R"([{"send": {"main": 2, "sub": 2, "body": [{"long": 1}]}, "cutAt": 12}, {"close": true}])",
     {"success", "exception", "disconnect"},
     "after 12 of 16 bytes"},
    {"StallMidPacket",
     R"([{"send": {"main": 2, "sub": 2, "body": [{"long": 1}]}, "cutAt": 10}])",
     {"success", "exception", "disconnect"},
     "stalled in the middle of a packet"},
};

// Without this GoogleTest would print the raw bytes of the struct when a case fails.
void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

class FaultTest : public LoopbackBase,
                  public ::testing::WithParamInterface<std::tuple<AddressFamily, FaultCase>> {
 protected:
  void SetUp() override { UseFamily(std::get<0>(GetParam())); }
};

TEST_P(FaultTest, ReportsComeInTheirOrder) {
  const FaultCase& fault = std::get<1>(GetParam());
  // Wraps the case's steps into a script that answers command (1, 1), the one sent below to set
  // the fault off.
  Serve(std::string(R"({"replies": [{"on": {"main": 1, "sub": 1}, "steps": )") + fault.steps +
        "}]}");
  Connect();
  ASSERT_TRUE(client_->Send(1, 1));
  ASSERT_TRUE(PollUntil(fault.kinds.back()));
  client_->Recv();  // whatever else is waiting changes nothing now
  // Compares whole lists, so an extra, missing or misplaced report fails the test.
  EXPECT_EQ(owner_.Kinds(), fault.kinds);
  if (*fault.exceptionText) {
    const auto reports = owner_.Reports();
    const auto exception = std::find_if(reports.begin(), reports.end(),
                                        [](const auto& r) { return r.kind == "exception"; });
    ASSERT_NE(exception, reports.end());
    EXPECT_THAT(exception->text, HasSubstr(fault.exceptionText));
  }
  if (fault.kinds.back() == "disconnect") {
    EXPECT_EQ(client_->State(), NetDelegate::STATE_IDLE);
  }
}

// Does not call UseFamily, so it stays on the IPv4 default and needs no parameter.
class CutPacketTest : public LoopbackBase {};

// After a cut the server writes nothing more to that client: neither the later step nor the
// answers to the client's heartbeats, which would otherwise complete the cut packet.
TEST_F(CutPacketTest, StallsEvenWhileTheClientBeats) {
  // The cut at 10 lets through the 8 header bytes and 2 of the 8 body bytes. Six more bytes from
  // anywhere would complete the packet and hide the stall.
  Serve(R"({"replies": [{"on": {"main": 1, "sub": 1}, "steps": [
      {"send": {"main": 2, "sub": 2, "body": [{"long": 1}]}, "cutAt": 10},
      {"send": {"main": 2, "sub": 3}}]}]})");
  // Beats every 50ms against a stall limit of 300ms, so several fall inside the stall.
  Connect(/*heartbeat=*/true);
  ASSERT_TRUE(client_->Send(1, 1));
  ASSERT_TRUE(PollUntil("disconnect"));
  EXPECT_EQ(owner_.Kinds(), (std::vector<std::string>{"success", "exception", "disconnect"}));
  const auto reports = owner_.Reports();
  EXPECT_THAT(reports[1].text, HasSubstr("stalled in the middle of a packet: 10 of 16 bytes"));
  EXPECT_FALSE(ServerEvents(*server_, ServerEvent::Kind::kHeartbeat).empty())
      << "the client beat during the stall";
}

// Two families times ten cases make twenty tests, with names such as IPv4StallMidPacket.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Combine(::testing::Values(AddressFamily::InterNetwork,
                                                              AddressFamily::InterNetworkV6),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                           return FamilyName(std::get<0>(info.param)) +
                                  std::get<1>(info.param).name;
                         });

TEST_P(LoopbackTest, HeartbeatTooLargeToAnswerFailsTheConnection) {
  // Before our first packet, an answer has four bytes less room than the server's heartbeat.
  const std::string body(2 * GlobalDef::SOCKET_PACKET, '0');
  // Two hex digits make one byte, so the text of 2 * SOCKET_PACKET zeros is a body of
  // SOCKET_PACKET bytes: it fits the server's packet but not an answer that must also carry the
  // key.
  Serve(R"({"onAccept": [{"send": {"main": 3, "sub": 5, "body": [{"bytes": ")" + body +
        R"("}]}}]})");
  Connect();
  // No Send may come before this. It would carry the key itself and leave the answer enough room.
  ASSERT_TRUE(PollUntil("disconnect"));
  EXPECT_THAT(owner_.Kinds(), ElementsAre("success", "exception", "disconnect"));
  EXPECT_THAT(owner_.Reports()[1].text, HasSubstr("cannot answer the server's heartbeat"));
}

TEST_P(LoopbackTest, ServerThatStopsReadingEndsTheConnectionOnAShortWrite) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address(Host()), 0});
  client_ = NewClient(acceptor.local_endpoint().port());
  // Succeeds before accept is called, because the system completes the handshake for a connection
  // waiting in the listen queue.
  ASSERT_TRUE(client_->Connect(5000, false));
  asio::ip::tcp::socket idle(io);
  acceptor.accept(idle);  // and never reads

  engine::ScopedLogCapture log;
  const Bytes body(4000, 7);
  bool sent = true;
  // Up to 20000 bodies of 4000 bytes, 80 MB in all, far more than the socket buffers are expected
  // to hold, so a write falls short long before the loop ends.
  for (int i = 0; i < 20000 && sent; ++i) sent = client_->Send(1, 1, body, 0);
  ASSERT_FALSE(sent) << "the socket took everything";
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "sendCount "));
  // The test never polls, so these reports were made by the failing Send itself.
  EXPECT_THAT(owner_.Kinds(), ElementsAre("success", "exception", "disconnect"));
  EXPECT_THAT(owner_.Reports()[1].text, HasSubstr("the connection cannot go on"));
}

TEST_P(LoopbackTest, RefusedConnectIsAnExceptionAndTheStateStays) {
  std::uint16_t unusedPort;
  {
    // Port 0 lets the system choose a free port. The acceptor closes at the end of this scope, so
    // nothing listens there when the client tries.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address(Host()), 0});
    unusedPort = probe.local_endpoint().port();
  }
  client_ = NewClient(unusedPort);
  EXPECT_TRUE(client_->Connect(5000, false));  // it ended in time; the completion told how
  EXPECT_EQ(client_->State(), NetDelegate::STATE_CONNECTING);
  EXPECT_THAT(owner_.Kinds(), ElementsAre("exception"));
  EXPECT_THAT(owner_.Reports()[0].text, HasSubstr("refused"));
  client_->Disconnect();
  // The state was still connecting, so this close reports an exception before the disconnect,
  // where closing a live connection reports the disconnect alone.
  EXPECT_THAT(owner_.Kinds(), ElementsAre("exception", "exception", "disconnect"));
  EXPECT_EQ(owner_.Reports()[1].text, "The server is not connected !!!");
}

// A listener whose queue is full drops the SYN: the connect waits past its time-out, and
// completes once the queue has room again.
TEST_P(LoopbackTest, TimedOutConnectMayStillSucceedLater) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  const asio::ip::tcp::endpoint local(asio::ip::make_address(Host()), 0);
  // Opened, bound and set listening step by step, because the acceptor's one-step constructor
  // would listen with the system's largest queue.
  acceptor.open(local.protocol());
  acceptor.bind(local);
  acceptor.listen(0);
  asio::ip::tcp::socket filler(io);
  filler.connect(acceptor.local_endpoint());

  client_ = NewClient(acceptor.local_endpoint().port());
  EXPECT_FALSE(client_->Connect(100, false));
  EXPECT_THAT(owner_.Kinds(), ElementsAre("timeout"));
  // The time-out ends only the wait. The attempt goes on, which the rest of the test depends on.
  EXPECT_EQ(client_->State(), NetDelegate::STATE_CONNECTING);

  asio::ip::tcp::socket first(io);
  acceptor.accept(first);  // room in the queue: the retried SYN gets through
  ASSERT_TRUE(owner_.WaitFor("success"));
  EXPECT_THAT(owner_.Kinds(), ElementsAre("timeout", "success"));
  // The success report comes from another thread and may be seen before Connected turns true, so
  // the flag gets its own wait.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!client_->Connected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(client_->Connected());
}

TEST(NetDelegateTest, ConnectWithoutAnAddressReportsNoSocket) {
  Recorder owner;
  NetDelegate client(AddressFamily::InterNetwork);
  client.Regiester(&owner);
  // False here, while a refused connect returns true: with no address no attempt is started at
  // all.
  EXPECT_FALSE(client.Connect(100, false));
  EXPECT_THAT(owner.Kinds(), ElementsAre("exception"));
  EXPECT_EQ(owner.Reports()[0].text, "Socket is null!");
  EXPECT_EQ(client.State(), NetDelegate::STATE_IDLE);
}

TEST(NetDelegateTest, AddressesMustBeNumeric) {
  NetDelegate client(AddressFamily::InterNetwork);
  EXPECT_THROW(client.SetIpAddress("game.example", 80), NetError);
  EXPECT_THROW(client.SetIpAddress("127.0.0.1", 65536), NetError);
  EXPECT_THROW(client.SetIpAddress("127.0.0.1", -1), NetError);
  // An IPv6 address is accepted by a client made for IPv4, so the family is not checked at this
  // point.
  EXPECT_NO_THROW(client.SetIpAddress("::1", 80));
}

TEST(NetDelegateTest, PollBeforeConnectingDoesNothing) {
  Recorder owner;
  NetDelegate client(AddressFamily::InterNetwork);
  client.Regiester(&owner);
  client.Recv();
  EXPECT_TRUE(owner.Kinds().empty());
}

TEST(NetDelegateTest, TrafficLogNamesTheMainCommand) {
  engine::ScopedLogCapture log;
  NetDelegate::ShowPackageName(11, 3, 20, false);
  NetDelegate::ShowPackageName(200, 1, 6, true);
  // Main command 3 and the 77, 100 pair below leave no line, which is why four calls give two. The
  // last argument selects "recv" when true and "send" when false.
  NetDelegate::ShowPackageName(3, 5, 8, false);
  NetDelegate::ShowPackageName(77, 100, 8, true);
  const auto lines = log->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "net send [  main:  11 #sub:  3  ]  MDM_GR_LOGON len:  20");
  EXPECT_EQ(lines[1].text, "net recv [  main:  200 #sub:  1  ]  unkown len:  6");
  EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
}

}  // namespace
}  // namespace net
