// A Lua lobby module (data/lobby_net.lua) on the real Lua host talks to halldev's game server
// through MultiNetworkManager: it logs in with CCmdData commands, reads the replies in "Receive",
// and survives every fault the server injects, reconnecting when asked to.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/facade.h"
#include "engine/log.h"
#include "net/net_delegate.h"
#include "net/network_base.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/bind/state.h"
#include "scripting/lua_manager.h"
#include "tests/net/connection_fixture.h"
#include "tests/support/lua_eval.h"
#include "tests/support/temp_dir.h"

namespace net_test {
namespace {

using halldev::ServerEvent;
using testing::ElementsAre;
using testing::HasSubstr;
using Journal = std::vector<std::string>;

// The login exchange every server of these tests knows.
constexpr const char* kLoginRule = R"({"on": {"main": 1, "sub": 100}, "steps": [
    {"send": {"main": 1, "sub": 101, "body": [{"int": 1000}, {"string": "大厅", "len": 32},
        {"long": 1234567890123}, {"double": 2.5}, {"bool": true}]}},
    {"send": {"main": 1, "sub": 102, "body": [{"ushort": 3}]}}]})";

// Runs the Lua module against a scripted server. A test first calls ServeLobby, then Start, and
// then drives the module with Lua code; the module notes each callback in LobbyNet.journal and
// each decoded reply in LobbyNet.replies, which the helpers read back while frames are stepped.
class LuaLobbyTest : public ConnectionFixture {
 protected:
  LuaLobbyTest() {
    lua = core::AppFacade::Instance().AddManager<scripting::LuaManager>("LuaManager");
    const std::string module = testing_support::ReadFile(HALLSHELL_TEST_DATA "/lobby_net.lua");
    lua->state()->Run(module, "lobby_net.lua");
  }

  // A server that knows the login and answers (1, 1) with `steps`.
  void ServeLobby(const std::string& steps = "[]") {
    // The script is put together as text, so `steps` must itself be a JSON array. The default of
    // [] takes the command (1, 1) without answering it.
    Serve(std::string(R"({"replies": [)") + kLoginRule +
          R"(, {"on": {"main": 1, "sub": 1}, "steps": )" + steps + "}]}");
  }

  void Run(const std::string& code) { testing_support::RunLua(*lua->state(), code); }
  template <class T>
  T Eval(const std::string& expression) {
    return testing_support::EvalLua<T>(*lua->state(), expression);
  }
  Journal LobbyJournal() { return Eval<Journal>("LobbyNet.journal"); }
  // Accepts more entries than asked for, since one frame may bring several callbacks. Tests
  // compare the exact contents afterwards.
  bool JournalReaches(std::size_t size) {
    return FramesUntil([&] { return LobbyJournal().size() >= size; });
  }
  int Replies() { return Eval<int>("#LobbyNet.replies"); }

  // Needs a running server for its port, so ServeLobby comes first. The 1 is the number of the
  // connection, the same one Connection() asks for.
  void Start() {
    Run("assert(LobbyNet.Start(1, '127.0.0.1', " + std::to_string(server->Port()) + "))");
    ASSERT_TRUE(JournalReaches(1));
    ASSERT_EQ(LobbyJournal()[0], "OnSocketConnectSuccess");
  }
  // Logs in and checks the two replies.
  void LogIn() {
    // Counting from the replies already there lets a test log in again after other replies or a
    // reconnection. Lua lists start at 1, so the first new reply is at before + 1.
    const int before = Replies();
    Run("LobbyNet.Login(7, '王五')");
    ASSERT_TRUE(FramesUntil([&] { return Replies() == before + 2; }));
    const std::string reply = "LobbyNet.replies[" + std::to_string(before + 1) + "]";
    // Folds both command numbers into one check: main 1 and sub 101 give 1 * 1000 + 101.
    EXPECT_EQ(Eval<int>(reply + ".main * 1000 + " + reply + ".sub"), 1101);
    EXPECT_EQ(Eval<int>(reply + ".gold"), 1000);
    EXPECT_EQ(Eval<std::string>(reply + ".hall"), "大厅");
    // Lua hands the 64-bit value over as a double, which is exact here because it is far below 2
    // to the power of 53.
    EXPECT_EQ(Eval<double>(reply + ".score"), 1234567890123.0);
    EXPECT_EQ(Eval<double>(reply + ".rate"), 2.5);
    EXPECT_TRUE(Eval<bool>(reply + ".vip"));
    // Nothing is left unread, so the script's reads match the sizes of the fields the server sent.
    EXPECT_EQ(Eval<int>(reply + ".rest"), 0);
    const std::string notice = "LobbyNet.replies[" + std::to_string(before + 2) + "]";
    EXPECT_EQ(Eval<int>(notice + ".sub"), 102);
    EXPECT_EQ(Eval<int>(notice + ".count"), 3);
  }
  // Relies on CreateNetwork returning the connection the module already opened under this number,
  // so call it after Start.
  net::NetworkBase* Connection() { return multi->CreateNetwork(1); }

  scripting::LuaManager* lua = nullptr;
};

TEST_F(LuaLobbyTest, LogsInAndReadsTheRepliesInReceive) {
  ServeLobby();
  Start();
  LogIn();
  EXPECT_THAT(LobbyJournal(), ElementsAre("OnSocketConnectSuccess", "Receive", "Receive"));

  // The login went out laid out like the server's structure: a byte, an aligned int, the name.
  const auto commands = ServerEvents(ServerEvent::Kind::kCommand);
  ASSERT_EQ(commands.size(), 1u);
  // The byte 1 is followed by three bytes of padding so that the int 7 starts at offset 4, low
  // byte first.
  std::vector<std::uint8_t> expected = {1, 0, 0, 0, 7, 0, 0, 0};
  const std::string name = "王五";
  expected.insert(expected.end(), name.begin(), name.end());
  // The name takes 6 bytes in UTF-8 and its field 32; resize fills the rest with zeros, for 40
  // bytes in all.
  expected.resize(8 + 32);
  EXPECT_EQ(commands[0].mainCmd, 1);
  EXPECT_EQ(commands[0].subCmd, 100);
  EXPECT_EQ(commands[0].body, expected);
}

class LuaLobbyFaultTest : public LuaLobbyTest, public testing::WithParamInterface<ScriptFault> {};

TEST_P(LuaLobbyFaultTest, SurvivesWithTheCallbacksInOrder) {
  const ScriptFault& fault = GetParam();
  ServeLobby(fault.steps);
  Start();
  // The socket is taken from the open connection, so this must follow Start. It has to precede the
  // Ask that sets off the fault.
  Connection()->socket()->SetStallTimeout(kTestStallTimeout);
  Run("LobbyNet.Ask(1, 1)");

  Journal expected = {"OnSocketConnectSuccess"};
  expected.insert(expected.end(), fault.callbacks.begin(), fault.callbacks.end());
  // The last callback tells whether the fault ended the connection, so a fault needs at least one
  // callback.
  const bool dropped = fault.callbacks.back() == "OnSocketDisConnect";
  if (dropped) expected.push_back("OnSocketConnectSuccess");  // the module reconnected
  ASSERT_TRUE(JournalReaches(expected.size())) << testing::PrintToString(LobbyJournal());
  // Gives surplus callbacks time to appear before the exact comparison.
  Frames(5);
  EXPECT_EQ(LobbyJournal(), expected);
  if (dropped) {
    EXPECT_EQ(Eval<std::string>("LobbyNet.reconnections[1]"),
              "127.0.0.1:" + std::to_string(server->Port()));
    EXPECT_TRUE(ServerSaw(ServerEvent::Kind::kAccepted, 2));
    // One accept for the first connection and one for the reconnection; a third would mean that
    // the module connected again needlessly.
    EXPECT_EQ(ServerEvents(ServerEvent::Kind::kAccepted).size(), 2u);
  } else {
    EXPECT_EQ(Eval<int>("LobbyNet.replies[1].sub"), 2);
  }
  LogIn();  // the lobby goes on
}

INSTANTIATE_TEST_SUITE_P(Faults, LuaLobbyFaultTest, testing::ValuesIn(ScriptFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LuaLobbyTest, ApplicationPauseAndFocusReachTheModuleAtOnce) {
  ServeLobby();
  Start();
  engine::World::Get().SetPaused(true);
  engine::World::Get().SetFocused(false);
  // No frame is stepped after the two changes, so the module must have been called from within
  // them.
  EXPECT_THAT(LobbyJournal(), ElementsAre("OnSocketConnectSuccess", "OnApplicationPause true",
                                          "OnApplicationFocus false"));
}

TEST_F(LuaLobbyTest, ScriptsMayMakeTheReportsThemselves) {
  // Without a Connect there is no module name: the reports call the global functions.
  Run(R"(
    seen = {}
    function OnSocketException(text) seen[#seen + 1] = 'exception ' .. text end
    function Receive(cmd)
      seen[#seen + 1] = cmd:getSubCmd() .. ' ' .. cmd:getDataSize() .. ' ' .. cmd:readstring(0)
    end
    net = LuaHelper.GetMultiNetManager():CreateNetwork(3)
    net:OnSocketException(nil, 'made up')
    net:ReceiveMessage(nil, 5, 6, 'abc', 3)
    net:ReceiveMessage(nil, 5, 7, nil, 0)
  )");
  // The three reports are not delivered inside the calls but as frames are stepped.
  ASSERT_TRUE(FramesUntil([&] { return Eval<int>("#seen") == 3; }));
  // Each Receive entry is sub command, size and text. The nil data with size 0 is valid and reads
  // as an empty string, hence the trailing space.
  EXPECT_THAT(Eval<Journal>("seen"), ElementsAre("exception made up", "6 3 abc", "7 0 "));
  try {
    // The announced size exceeds the two bytes given, and this is refused in the call itself, not
    // later in a frame.
    Run("net:ReceiveMessage(nil, 5, 6, 'ab', 3)");
    ADD_FAILURE() << "a size beyond the bytes was accepted";
  } catch (const scripting::bind::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("3 bytes announced, but only 2 given"));
  }
}

TEST_F(LuaLobbyTest, AScriptErrorInACallbackIsLoggedAndTheNextCallbacksStillCome) {
  ServeLobby(R"([{"send": {"main": 2, "sub": 2}}, {"close": true}])");
  Start();
  // Replaces the module's own Receive once the connection stands, so the journal gets no "Receive"
  // entry and the failed reply shows only in the log.
  Run("function LobbyNet.Receive(cmd) error('cannot read reply ' .. cmd:getSubCmd()) end");
  engine::ScopedLogCapture log;
  Run("LobbyNet.Ask(1, 1)");
  // The server closes after its reply, so three more entries follow the first: the reconnection
  // notice, the disconnect and the new connection. They come only if the error did not stop the
  // delivery of callbacks.
  ASSERT_TRUE(JournalReaches(4)) << testing::PrintToString(LobbyJournal());
  EXPECT_THAT(LobbyJournal(), ElementsAre("OnSocketConnectSuccess", "OnSocketReconnection",
                                          "OnSocketDisConnect", "OnSocketConnectSuccess"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "cannot read reply 2"));
}

}  // namespace
}  // namespace net_test
