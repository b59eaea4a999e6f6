// The connection managers against halldev's game server on loopback, with a stand-in Lua host
// that journals every script callback and its arguments.
#include <algorithm>
#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <asio.hpp>

#include "core/base.h"
#include "engine/log.h"
#include "net/cmd_data.h"
#include "net/net_delegate.h"
#include "net/net_error.h"
#include "net/network_base.h"
#include "net/network_manager.h"
#include "tests/core/fake_script_host.h"
#include "tests/net/connection_fixture.h"
#include "tests/net/loopback.h"

namespace net_test {
namespace {

using halldev::ServerEvent;
using net::CCmdData;
using net::NetDelegate;
using net::NetworkBase;
using net::NetworkManager;
using testing::ElementsAre;
using testing::HasSubstr;

// Listen gives a journaling handler to just these names. They are matched as strings, so the
// spelling, such as "Timout", has to be the one the connections call.
const char* const kCallbacks[] = {
    "OnSocketConnectSuccess", "OnSocketDisConnect",   "OnSocketConnectTimout",
    "OnSocketException",      "OnSocketReconnection", "Receive",
    "OnApplicationPause",     "OnApplicationFocus",   "OnApplicationQuit",
};

// One script call: the function's full name and its arguments.
struct Call {
  // An entry without a dot means the connection called a global function. Tests compare this full
  // name when the choice of module matters.
  std::string function;  // "Net.Receive", or "Receive" for a global
  core::ScriptValues args;
};

// Flattens an argument so that expectations can compare plain strings. Numbers are cut to int, so
// a port passed as the double 5000.0 reads "5000". Values of other types, a command in a std::any
// for instance, come out as "?".
std::string Text(const core::ScriptValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<double>(&value)) return std::to_string(int(*number));
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  return "?";
}

class NetworkManagerTest : public ConnectionFixture {
 protected:
  NetworkManagerTest() {
    lua = host->AddComponent<core_test::FakeScriptHost>();
    core::AppFacade::Instance().AddManager("LuaManager", lua);
    Listen("Net");
    Listen("");
  }
  // The connections' last calls (the quit) reach this fixture's journal: the scene goes first.
  ~NetworkManagerTest() override { engine::World::Get().Shutdown(); }

  // Journals every callback of `module` (the global functions when empty).
  void Listen(const std::string& module) {
    for (const char* callback : kCallbacks) {
      const std::string function = module.empty() ? callback : module + "." + callback;
      // The handler copies the function name because the loop's string is gone by the time it
      // runs. It refers to the fixture through this, so calls and received must still exist when
      // it is called.
      lua->functions[function] = [this, function](const core::ScriptValues& args) {
        calls.push_back({function, args});
        // A command arrives as a shared_ptr inside a std::any in the first argument. Keeping a
        // second shared_ptr here lets tests read it without unpacking the journal, and lets one of
        // them count the references.
        if (!args.empty())
          if (const auto* any = std::get_if<std::any>(&args[0]))
            if (const auto* command = std::any_cast<std::shared_ptr<CCmdData>>(any))
              received.push_back(*command);
        // Throwing comes after the journal entry, so a test can still see that the failing
        // callback was reached.
        if (function == failing) throw std::runtime_error("the script's " + function + " failed");
        return core::ScriptValues{};
      };
    }
  }

  std::vector<std::string> Functions() const {
    std::vector<std::string> functions;
    for (const auto& call : calls) functions.push_back(call.function);
    return functions;
  }
  // The functions called, without the module name.
  std::vector<std::string> Callbacks() const {
    std::vector<std::string> names;
    // For a global name find gives npos, and npos + 1 wraps to 0, so "Receive" stays whole, while
    // "Net.Receive" is cut after the dot at index 3.
    for (const auto& call : calls)
      names.push_back(call.function.substr(call.function.find('.') + 1));
    return names;
  }
  bool Called(const std::string& function) const {
    const auto functions = Functions();
    return std::find(functions.begin(), functions.end(), function) != functions.end();
  }
  // Searches backwards, so a repeated callback yields its newest arguments. The reference points
  // into calls and dies when another callback is journaled or calls is cleared.
  const Call& LastCallOf(const std::string& function) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->function == function) return *it;
    throw std::logic_error(function + " was not called");
  }
  std::vector<std::string> ArgumentTexts(const Call& call) const {
    std::vector<std::string> texts;
    for (const auto& arg : call.args) texts.push_back(Text(arg));
    return texts;
  }

  // Connects `connection` to the server under the module name and waits for the success call.
  template <class Connection>
  void ConnectTo(Connection* connection, const std::string& module = "Net") {
    // A true result does not prove a connection: the refused connect further down gets it too.
    // Hence the wait for the success callback and the IsConnect check. These ASSERT macros need a
    // void function and leave just this one when they fail, so Connected still returns its pointer
    // after a failure.
    ASSERT_TRUE(connection->Connect(module, "127.0.0.1", server->Port(), 5000, false));
    const std::string success =
        module.empty() ? "OnSocketConnectSuccess" : module + ".OnSocketConnectSuccess";
    ASSERT_TRUE(FramesUntil([&] { return Called(success); }));
    ASSERT_TRUE(connection->IsConnect());
  }
  // Uses server type 1, so a second call in the same test would get the same component back, not
  // another connection.
  NetworkBase* Connected(const std::string& module = "Net") {
    NetworkBase* connection = multi->CreateNetwork(1);
    ConnectTo(connection, module);
    return connection;
  }
  // The command has codes but no body. Use it with SendMessageCMD, or push a value first:
  // SendMessage takes an empty body as the whole buffer and throws once connected.
  static CCmdData Command(std::uint16_t main, std::uint16_t sub) {
    CCmdData command;
    command.setCmdInfo(main, sub);
    return command;
  }

  core_test::FakeScriptHost* lua = nullptr;
  // In call order, which the ordering tests compare directly. Tests clear it when they want to
  // look at later callbacks alone.
  std::vector<Call> calls;
  std::vector<std::shared_ptr<CCmdData>> received;
  // Compared with the full name, as in "Net.OnApplicationQuit". While it is empty no handler
  // throws, since the names registered by Listen are never empty.
  std::string failing;  // a function that throws when called
};

TEST_F(NetworkManagerTest, CreateNetworkKeepsOneComponentPerServerTypeOnTheHost) {
  NetworkBase* first = multi->CreateNetwork(1);
  EXPECT_EQ(multi->CreateNetwork(1), first);
  NetworkBase* other = multi->CreateNetwork(2);
  EXPECT_NE(other, first);
  EXPECT_EQ(first->scene_object(), host);
  EXPECT_EQ(other->scene_object(), host);

  // After a destroy and one frame, type 1 must get a usable component again, not the dead one, and
  // type 2 must keep its own. The test asks destroyed() instead of comparing with first, because a
  // new object may reuse the old address.
  engine::World::Get().Destroy(first);
  Frame();
  NetworkBase* replacement = multi->CreateNetwork(1);
  ASSERT_NE(replacement, nullptr);
  EXPECT_FALSE(replacement->destroyed());
  EXPECT_EQ(multi->CreateNetwork(1), replacement);
  EXPECT_EQ(multi->CreateNetwork(2), other);
}

TEST_F(NetworkManagerTest, CommandsTravelBothWaysThroughTheModule) {
  // The server answers command 1/100 with two commands. The first body is a 4-byte int and a
  // string field of 8 bytes, 12 bytes in all; the second command has no body.
  Serve(R"({"replies": [{"on": {"main": 1, "sub": 100}, "steps": [
      {"send": {"main": 1, "sub": 101, "body": [{"int": 7}, {"string": "牌", "len": 8}]}},
      {"send": {"main": 1, "sub": 102}}]}]})");
  NetworkBase* connection = Connected();
  EXPECT_EQ(connection->lua_module(), "Net");

  // With this fill style the int is aligned to four bytes. The byte 1 is followed by three zero
  // bytes, and 258, which is 0x0102, goes out low byte first as 2, 1, 0, 0, giving the eight bytes
  // expected below.
  CCmdData command(CCmdData::STYLE_DEFAULT_FILL);
  command.setCmdInfo(1, 100);
  command.pushbyte(1);
  command.pushint(258);
  connection->SendMessage(command);
  // The command has to reach the server before its list is read, or commands[0] would be out of
  // range.
  ASSERT_TRUE(ServerSaw(ServerEvent::Kind::kCommand));
  const auto commands = ServerEvents(ServerEvent::Kind::kCommand);
  EXPECT_EQ(commands[0].mainCmd, 1);
  EXPECT_EQ(commands[0].subCmd, 100);
  EXPECT_EQ(commands[0].body, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 1, 0, 0}));

  // Replies reach the script while frames run, so the test keeps running frames until both are in.
  ASSERT_TRUE(FramesUntil([&] { return received.size() == 2; }));
  EXPECT_THAT(Functions(), ElementsAre("Net.OnSocketConnectSuccess", "Net.Receive", "Net.Receive"));
  CCmdData& reply = *received[0];
  EXPECT_EQ(reply.getMainCmd(), 1);
  EXPECT_EQ(reply.getSubCmd(), 101);
  EXPECT_EQ(reply.getStyle(), CCmdData::STYLE_NO_FILL) << "received commands are read packed";
  EXPECT_EQ(reply.getDataSize(), 12);
  EXPECT_EQ(reply.readint(), 7);
  // The zero padding of the field stays in the result. Six zero bytes out of eight leave two for
  // the character on the wire, although it takes three as UTF-8 in this source.
  EXPECT_EQ(reply.readstring(8), std::string("牌") + std::string(6, '\0'));
  // A header-only command arrives with its codes and an empty body.
  EXPECT_EQ(received[1]->getSubCmd(), 102);
  EXPECT_EQ(received[1]->getDataSize(), 0);
  EXPECT_FALSE(received[1]->isReadMode());
  // Besides the journal, the script holds the only reference.
  calls.clear();
  // What is left is the copy the handler put into received. A count of 2 would mean that the
  // receiving side still holds on to a delivered command.
  EXPECT_EQ(received[0].use_count(), 1);
}

TEST_F(NetworkManagerTest, SendFormsCarryTheBodyOrOnlyTheCodes) {
  Serve("{}");
  NetworkBase* connection = Connected();
  CCmdData withBody = Command(4, 1);
  // -2 goes out as the little-endian bytes FE FF FF FF, which the check on the first body expects.
  withBody.pushint(-2);
  connection->SendMessage(withBody);
  CCmdData codesOnly = Command(4, 2);
  codesOnly.pushint(9);
  connection->SendMessageCMD(codesOnly);
  // Size 0 stands for the whole 8192-byte buffer: too large for a packet.
  EXPECT_THROW(connection->SendMessage(Command(4, 3)), net::PacketError);

  // The three events are the accept and the two commands that were really sent.
  ASSERT_TRUE(server->WaitFor([](const auto& events) { return events.size() >= 3; }, kPatience));
  const auto commands = ServerEvents(ServerEvent::Kind::kCommand);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].body, (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(commands[1].subCmd, 2);
  EXPECT_TRUE(commands[1].body.empty());
}

TEST_F(NetworkManagerTest, SendingWithoutAConnectionLogsAndSendsNothing) {
  NetworkBase* connection = multi->CreateNetwork(1);
  engine::ScopedLogCapture log;
  // An empty body would make SendMessage throw if a packet were built. That it merely logs here
  // shows the connection check comes first.
  connection->SendMessage(Command(1, 1));
  connection->SendMessageCMD(Command(1, 1));
  const auto lines = log->Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.level, engine::LogLevel::Error);
    EXPECT_EQ(line.text, "Not connected to the login server!");
  }
  EXPECT_FALSE(connection->IsConnect());
}

TEST_F(NetworkManagerTest, ConnectWhileConnectedReturnsAtOnceAndKeepsTheModule) {
  Serve("{}");
  NetworkBase* connection = Connected();
  const auto socket = connection->socket();
  // The second Connect reports success but must not take over the new module name or open another
  // socket, so module, socket and server are each checked.
  EXPECT_TRUE(connection->Connect("Other", "127.0.0.1", server->Port(), 5000, false));
  EXPECT_EQ(connection->lua_module(), "Net");
  EXPECT_EQ(connection->socket(), socket);
  ASSERT_TRUE(ServerSaw(ServerEvent::Kind::kAccepted));
  // Extra frames give a wrongly opened second connection the time to show up as another accept or
  // another callback.
  Frames(3);
  EXPECT_EQ(ServerEvents(ServerEvent::Kind::kAccepted).size(), 1u);
  EXPECT_THAT(Functions(), ElementsAre("Net.OnSocketConnectSuccess"));
}

TEST_F(NetworkManagerTest, AnEmptyModuleNameCallsTheGlobalFunctions) {
  ServeReplyTo11(R"([{"send": {"main": 2, "sub": 2}}])");
  NetworkBase* connection = Connected("");
  connection->SendMessageCMD(Command(1, 1));
  ASSERT_TRUE(FramesUntil([&] { return Called("Receive"); }));
  // Handlers for "Net." names are registered as well, so a call with a module prefix would appear
  // here and break the match.
  EXPECT_THAT(Functions(), ElementsAre("OnSocketConnectSuccess", "Receive"));
}

// One address and the line Connect must log for it; the line names the family that was chosen from
// the address.
struct FamilyCase {
  const char* address;
  const char* logLine;
};

class AddressFamilyTest : public NetworkManagerTest,
                          public testing::WithParamInterface<FamilyCase> {};

TEST_P(AddressFamilyTest, TheAddressDecidesTheFamilyOfTheConnection) {
  const FamilyCase& family = GetParam();
  // The skip has to come before Serve, which would try to listen on an address this machine lacks.
  if (std::string(family.address) == "::1" && !net_test::Ipv6LoopbackAvailable())
    GTEST_SKIP() << "IPv6 loopback (::1) is not available on this machine";
  Serve("{}", family.address);
  NetworkBase* connection = multi->CreateNetwork(1);
  engine::ScopedLogCapture log;
  ASSERT_TRUE(connection->Connect("Net", family.address, server->Port(), 5000, false));
  // Read straight after Connect and before a frame is run by the test, so the family must be
  // logged within the call itself.
  const auto lines = log->Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const auto& line) { return line.text == family.logLine; }));
  ASSERT_TRUE(FramesUntil([&] { return Called("Net.OnSocketConnectSuccess"); }));
  EXPECT_TRUE(connection->IsConnect());
}

INSTANTIATE_TEST_SUITE_P(Families, AddressFamilyTest,
                         testing::Values(FamilyCase{"127.0.0.1", "Connect InterNetwork"},
                                         FamilyCase{"::1", "Connect InterNetworkV6"}),
                         [](const auto& info) {
                           // gtest allows just letters, digits and underscores in these names, so
                           // the addresses themselves cannot be used.
                           return std::string(info.param.address) == "::1" ? "IPv6" : "IPv4";
                         });

class ScriptFaultTest : public NetworkManagerTest,
                        public testing::WithParamInterface<ScriptFault> {};

// Each case has the server play its faulty steps in answer to command 1/1, then compares the
// journal with the callbacks listed for that fault. The last callback of the list tells whether
// the connection was lost or survived.
TEST_P(ScriptFaultTest, CallbacksComeInTheirOrder) {
  const ScriptFault& fault = GetParam();
  ServeReplyTo11(fault.steps);
  NetworkBase* connection = Connected();
  // The shorter stall limit lets a peer that stops in the middle of a packet be noticed within the
  // test's wait. It is set after connecting because the socket does not exist earlier.
  connection->socket()->SetStallTimeout(kTestStallTimeout);
  connection->SendMessageCMD(Command(1, 1));
  // The one extra call is the connect success. Counting calls, not waiting for a certain name,
  // also works for faults whose list repeats a callback.
  ASSERT_TRUE(FramesUntil([&] { return calls.size() == 1 + fault.callbacks.size(); }))
      << testing::PrintToString(Functions());
  Frames(5);  // nothing further comes

  std::vector<std::string> expected = {"OnSocketConnectSuccess"};
  expected.insert(expected.end(), fault.callbacks.begin(), fault.callbacks.end());
  EXPECT_EQ(Callbacks(), expected);
  // A lost connection must have dropped its socket and handed the script the address and port to
  // reconnect to. Otherwise the line is still up and the last command received is the one with sub
  // code 2.
  if (fault.callbacks.back() == "OnSocketDisConnect") {
    EXPECT_EQ(connection->socket(), nullptr);
    EXPECT_FALSE(connection->IsConnect());
    EXPECT_THAT(ArgumentTexts(LastCallOf("Net.OnSocketReconnection")),
                ElementsAre("127.0.0.1", std::to_string(server->Port())));
  } else {
    EXPECT_TRUE(connection->IsConnect());
    EXPECT_EQ(received.back()->getSubCmd(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ScriptFaultTest, testing::ValuesIn(ScriptFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// A listener whose queue is full drops the connect: the wait runs out, and the connect still
// completes once the queue has room.
TEST_F(NetworkManagerTest, TimedOutConnectTellsTheModuleAndALateSuccessStillArrives) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  const asio::ip::tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  acceptor.open(local.protocol());
  acceptor.bind(local);
  // With the smallest backlog the filler connection below takes the room in the queue, since
  // nothing accepts it yet. The acceptor's calls are all blocking ones, so io is never run.
  acceptor.listen(0);
  asio::ip::tcp::socket filler(io);
  filler.connect(acceptor.local_endpoint());

  NetworkBase* connection = multi->CreateNetwork(1);
  engine::ScopedLogCapture log;
  // The 100 ms wait ends with false, but the attempt is not given up: the same socket later
  // reports its success.
  EXPECT_FALSE(
      connection->Connect("Net", "127.0.0.1", acceptor.local_endpoint().port(), 100, false));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "连接超时"));
  ASSERT_TRUE(FramesUntil([&] { return Called("Net.OnSocketConnectTimout"); }));

  asio::ip::tcp::socket first(io);
  // Accepting the filler frees the queue. The system's own TCP retry then gets the pending connect
  // through, which can take far longer than the 100 ms wait.
  acceptor.accept(first);
  ASSERT_TRUE(FramesUntil([&] { return Called("Net.OnSocketConnectSuccess"); }));
  EXPECT_THAT(Callbacks(), ElementsAre("OnSocketConnectTimout", "OnSocketConnectSuccess"));
}

TEST_F(NetworkManagerTest, RefusedConnectIsAnExceptionAndTheConnectionLeaves) {
  std::uint16_t unusedPort;
  {
    // Port 0 lets the system pick a free port. The acceptor closes at the end of this block, so
    // nobody listens there when the connection tries it.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    unusedPort = probe.local_endpoint().port();
  }
  NetworkBase* connection = multi->CreateNetwork(1);
  // Connect returns true although the attempt fails: false stands for a wait that ran out, and the
  // refusal ends the wait early. The failure itself is told through the callback.
  EXPECT_TRUE(connection->Connect("Net", "127.0.0.1", unusedPort, 5000, false));
  ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));
  // More frames show that no disconnect or reconnect call follows the exception.
  Frames(3);
  ASSERT_THAT(Callbacks(), ElementsAre("OnSocketException"));
  EXPECT_THAT(Text(calls[0].args.at(0)), HasSubstr("refused"));
  EXPECT_EQ(connection->socket(), nullptr);
}

TEST_F(NetworkManagerTest, UnreachableNetworkAtConnectAsksToReconnectAndStillConnects) {
  Serve("{}");
  NetworkBase* connection = multi->CreateNetwork(1);
  // The override changes what the device reports, not loopback itself, so the script is asked to
  // reconnect and the connect still succeeds. It is lifted before frames run, because a connected
  // component that sees no network closes its socket, as the next test shows.
  engine::Device::Get().set_reachability_override(engine::Reachability::NotReachable);
  EXPECT_TRUE(connection->Connect("Net", "127.0.0.1", server->Port(), 5000, false));
  engine::Device::Get().set_reachability_override(engine::Reachability::LocalArea);
  ASSERT_TRUE(FramesUntil([&] { return Called("Net.OnSocketConnectSuccess"); }));
  EXPECT_THAT(Callbacks(), ElementsAre("OnSocketReconnection", "OnSocketConnectSuccess"));
  EXPECT_EQ(calls[0].args.size(), 2u);
  EXPECT_TRUE(connection->IsConnect());
}

TEST_F(NetworkManagerTest, LosingTheNetworkWhileConnectedClosesThenAsksToReconnect) {
  Serve("{}");
  NetworkBase* connection = Connected();
  engine::Device::Get().set_reachability_override(engine::Reachability::NotReachable);
  // The loss is noticed while frames run. The disconnect call comes first here, whereas a
  // connection closed by the server asks to reconnect before it reports the disconnect.
  ASSERT_TRUE(FramesUntil([&] { return Called("Net.OnSocketReconnection"); }));
  Frames(3);
  EXPECT_THAT(Callbacks(),
              ElementsAre("OnSocketConnectSuccess", "OnSocketDisConnect", "OnSocketReconnection"));
  EXPECT_EQ(connection->socket(), nullptr);
  EXPECT_TRUE(ServerSaw(ServerEvent::Kind::kClientClosed));
}

TEST_F(NetworkManagerTest, ReportsOfAnotherConnectionKeepTheCurrentOneButReachTheModule) {
  Serve("{}");
  NetworkBase* connection = Connected();
  const auto current = connection->socket();
  // This delegate never connects. It plays an earlier line whose reports come in late, after the
  // component has moved on to another socket.
  NetDelegate older(net::AddressFamily::InterNetwork);
  // Had the component dropped its socket for any report, the old line's failure would have cut the
  // working connection. It must compare the reporting delegate with its current one, yet still
  // pass the news on.
  connection->OnSocketException(older, "the older line failed");
  connection->OnSocketDisConnect(older);
  EXPECT_EQ(connection->socket(), current);
  ASSERT_TRUE(FramesUntil([&] { return calls.size() == 3; }));
  // The failure found the component connected: the script is asked to reconnect.
  EXPECT_THAT(Callbacks(),
              ElementsAre("OnSocketConnectSuccess", "OnSocketReconnection", "OnSocketDisConnect"));
  EXPECT_TRUE(connection->IsConnect()) << "the current connection is still up";
}

TEST_F(NetworkManagerTest, ApplicationEventsReachTheModuleOnlyWhileAConnectionExists) {
  NetworkBase* connection = multi->CreateNetwork(1);
  // The component exists but has never connected, so there is no address to report and the script
  // must hear nothing.
  engine::World::Get().SetPaused(true);
  engine::World::Get().SetFocused(false);
  EXPECT_TRUE(calls.empty());

  Serve("{}");
  ConnectTo(connection);
  calls.clear();
  engine::World::Get().SetPaused(true);
  engine::World::Get().SetFocused(true);
  // No frame is run in between, so the script has to be called within SetPaused and SetFocused
  // themselves. The arguments are the new state, then the address and port of the connection.
  ASSERT_THAT(Functions(), ElementsAre("Net.OnApplicationPause", "Net.OnApplicationFocus"));
  const std::string port = std::to_string(server->Port());
  EXPECT_THAT(ArgumentTexts(calls[0]), ElementsAre("true", "127.0.0.1", port));
  EXPECT_THAT(ArgumentTexts(calls[1]), ElementsAre("true", "127.0.0.1", port));
}

// On quit the module hears it first, then the connection closes, also when the script fails.
class QuitTest : public NetworkManagerTest, public testing::WithParamInterface<bool> {};

TEST_P(QuitTest, TellsTheModuleThenCloses) {
  Serve("{}");
  Connected();
  // The handler journals the call and then throws, so the script's failure comes before the
  // connection is closed.
  if (GetParam()) failing = "Net.OnApplicationQuit";
  engine::World::Get().Shutdown();
  // Being the last entry also shows that closing on quit makes no disconnect callback.
  EXPECT_EQ(calls.back().function, "Net.OnApplicationQuit");
  EXPECT_TRUE(ServerSaw(ServerEvent::Kind::kClientClosed));
}

INSTANTIATE_TEST_SUITE_P(ScriptFails, QuitTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST_F(NetworkManagerTest, UnresolvableHostRaisesAndLeavesAnIdleConnection) {
  Serve("{}");
  NetworkBase* connection = multi->CreateNetwork(1);
  // Refused on this machine: tests look up no name but localhost (tests/support/test_main.cpp).
  EXPECT_THROW(connection->Connect("Net", "no-such-host.invalid", 80, 100, false), net::NetError);
  // The exception leaves the new socket in place but idle. Since IsConnect is false, the following
  // Connect does not take the early return for a live connection.
  ASSERT_NE(connection->socket(), nullptr);
  EXPECT_EQ(connection->socket()->State(), NetDelegate::STATE_IDLE);
  EXPECT_FALSE(connection->IsConnect());
  ConnectTo(connection);  // the next Connect starts afresh
}

TEST_F(NetworkManagerTest, BaseFindsTheNetworkManagersByName) {
  // Any manager component can serve as the starting point of the lookup. A name that was never
  // registered gives null, not an exception.
  auto* any = host->AddComponent<core::Manager>();
  EXPECT_EQ(net::MultiManager(*any), multi);
  EXPECT_EQ(net::NetManager(*any), nullptr) << "start-up never registers NetworkManager";
  auto* single = core::AppFacade::Instance().AddManager<NetworkManager>("NetworkManager");
  EXPECT_EQ(net::NetManager(*any), single);
}

// What tells NetworkManager from NetworkBase; everything else is shared.
template <class Connection>
struct Differences;
template <>
struct Differences<NetworkBase> {
  static NetworkBase* Make(net::MultiNetworkManager& multi) { return multi.CreateNetwork(1); }
  // Whether the reconnect call carries the failure text as a third argument after address and
  // port.
  static constexpr bool kFailureInReconnection = false;
  // Whether destroying the component logs "~NetworkManager was destroy". In spite of its wording,
  // the line is expected for NetworkBase and not for NetworkManager.
  static constexpr bool kLogsDestroy = true;
};
template <>
struct Differences<NetworkManager> {
  // The parameter is unused. It keeps the signature equal to the other Make, so the fixture can
  // call either one.
  static NetworkManager* Make(net::MultiNetworkManager&) {
    return core::AppFacade::Instance().AddManager<NetworkManager>("NetworkManager");
  }
  static constexpr bool kFailureInReconnection = true;
  static constexpr bool kLogsDestroy = false;
};

template <class Connection>
class ConnectionKindTest : public NetworkManagerTest {
 protected:
  using Traits = Differences<Connection>;
  // Initialised after the base fixture is built, so multi and the script host are already there.
  Connection* connection = Traits::Make(*multi);
};

using ConnectionKinds = testing::Types<NetworkBase, NetworkManager>;
TYPED_TEST_SUITE(ConnectionKindTest, ConnectionKinds);

TYPED_TEST(ConnectionKindTest, ReconnectionAfterAFailureNamesItOnlyForNetworkManager) {
  this->ServeReplyTo11(R"([{"close": true}])");
  this->ConnectTo(this->connection);
  this->connection->SendMessageCMD(this->Command(1, 1));
  // For a connection closed by the server this is the last callback, so the reconnect call read
  // below is already in the journal.
  ASSERT_TRUE(this->FramesUntil([&] { return this->Called("Net.OnSocketDisConnect"); }));
  const auto args = this->ArgumentTexts(this->LastCallOf("Net.OnSocketReconnection"));
  const std::string port = std::to_string(this->server->Port());
  if (TestFixture::Traits::kFailureInReconnection) {
    EXPECT_THAT(args, ElementsAre("127.0.0.1", port, "The server is not connected !!!"));
  } else {
    EXPECT_THAT(args, ElementsAre("127.0.0.1", port));
  }
}

TYPED_TEST(ConnectionKindTest, DestroyReleasesTheConnectionWithoutCallbacks) {
  this->Serve("{}");
  this->ConnectTo(this->connection);
  engine::ScopedLogCapture log;
  engine::World::Get().Destroy(this->connection);
  // The destroyed component is cleaned up by the frame, so the log and the server are checked
  // after it.
  this->Frame();
  EXPECT_EQ(log->Contains(engine::LogLevel::Info, "~NetworkManager was destroy"),
            TestFixture::Traits::kLogsDestroy);
  EXPECT_TRUE(this->ServerSaw(ServerEvent::Kind::kClientClosed));
  // A report of the closing socket that was still queued would reach the script in one of these
  // frames.
  this->Frames(5);
  EXPECT_THAT(this->Callbacks(), ElementsAre("OnSocketConnectSuccess"));
}

}  // namespace
}  // namespace net_test
