// The two platform managers on the manager host: native answers forwarded to their Lua
// functions with their log lines, the WeChat application id answer, the back and home keys, and
// pause, focus and quit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "platform/cross_platform.h"
#include "platform/host_activity.h"
#include "platform/native_messages.h"
#include "platform/platform_manager.h"
#include "platform/platform_message_manager.h"
#include "tests/core/fake_script_host.h"
#include "tests/platform/recording_host.h"

namespace {

using platform::NativeMessages;
using testing::ElementsAre;
using testing::IsEmpty;

// The manager host with a Lua stand-in that journals "Table.Function(arguments)" for the
// functions the scripts define.
class ManagersTest : public testing::Test {
 protected:
  ManagersTest() {
    host = engine::SceneObject::Create("GameManager");
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    lua = host->AddComponent<core_test::FakeScriptHost>();
    facade.AddManager("LuaManager", lua);
    facade.AddManager<platform::PlatformMessageManager>("PlatformMessageManager");
    facade.AddManager<platform::PlatformManager>("PlatformManager");
  }
  // The managers call into this fixture: the scene goes with it.
  ~ManagersTest() override { engine::World::Get().Shutdown(); }
  // Defines the Lua function `name`; each call is journaled with its arguments.
  void Define(const std::string& name) {
    lua->functions[name] = [this, name](const core::ScriptValues& args) {
      std::string call = name + "(";
      for (size_t i = 0; i < args.size(); ++i) {
        if (i) call += ", ";
        if (auto* text = std::get_if<std::string>(&args[i])) call += "\"" + *text + "\"";
        if (auto* flag = std::get_if<bool>(&args[i])) call += *flag ? "true" : "false";
      }
      calls.push_back(call + ")");
      return core::ScriptValues{};
    };
  }
  void Frame(double seconds = 1.0 / 30) { loop.Step(seconds); }

  engine::ScopedDevice device;
  platform::ScopedCrossPlatform chosen_afresh;
  engine::Loop loop{engine::World::Get()};
  engine::SceneObject* host = nullptr;
  core_test::FakeScriptHost* lua = nullptr;
  std::vector<std::string> calls;
};

// The three names are listed separately because they need not agree: GetPhoto is logged as
// GetPicture, and GPS calls Weather.GPSInfo.
struct Answer {
  const char* message;
  const char* log_line;  // "" for none
  const char* function;
};

TEST_F(ManagersTest, EachNativeAnswerReachesItsLuaFunctionAfterItsLogLine) {
  const std::vector<Answer> answers = {
      {"AuthorizeToWx", "", "WeChat.AuthorizeToWx"},
      {"SuccessToWx", "SuccessToWx  {\"code\":1}", "WeChat.SuccessToWx"},
      {"DefeatedToWx", "DefeatedToWx  {\"code\":1}", "WeChat.DefeatedToWx"},
      {"CaneclToWx", "CaneclToWx  {\"code\":1}", "WeChat.CaneclToWx"},
      {"GetPhoto", "GetPicture  {\"code\":1}", "Photo.GetPhoto"},
      {"PhotoError", "", "Photo.PhotoError"},
      {"GPS", "", "Weather.GPSInfo"},
      {"MapError", "", "Weather.MapError"},
      {"PayCallBack", "", "Pay.PayCallBack"},
      {"Recharge", "", "Pay.Recharge"},
      {"ShareinstallInfo", "", "Shareinstall.GetShareinstallInfo"},
  };
  // All functions are defined before the first message, so an answer sent to the wrong one shows
  // up in the journal and is not silently dropped.
  for (const Answer& a : answers) Define(a.function);
  for (const Answer& a : answers) {
    calls.clear();
    engine::ScopedLogCapture log;
    // Send only queues the message, while Deliver, used in other tests, calls the receiver at
    // once.
    NativeMessages::Send("GameManager", a.message, "{\"code\":1}");
    EXPECT_THAT(calls, IsEmpty()) << "delivered on the next frame";
    Frame();
    EXPECT_THAT(calls, ElementsAre(std::string(a.function) + "(\"{\"code\":1}\")")) << a.message;
    // Keeps the texts and drops the levels. The exact match below means that one additional log
    // line is a failure too.
    std::vector<std::string> lines;
    for (const auto& line : log->Lines()) lines.push_back(line.text);
    // The first character of an empty text is the terminating zero, so this tests whether a log
    // line is expected.
    if (*a.log_line)
      EXPECT_THAT(lines, ElementsAre(a.log_line)) << a.message;
    else
      EXPECT_THAT(lines, IsEmpty()) << a.message;
  }
}

TEST_F(ManagersTest, AnEmptyTextIsLoggedAndPassedOn) {
  Define("WeChat.SuccessToWx");
  engine::ScopedLogCapture log;
  NativeMessages::Deliver("GameManager", "SuccessToWx", "");
  EXPECT_THAT(calls, ElementsAre("WeChat.SuccessToWx(\"\")"));
  // The line is the message name and two spaces with nothing after them; an empty text does not
  // suppress it.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "SuccessToWx  "));
}

TEST_F(ManagersTest, MessagesWithoutAFunctionOrAReceiverChangeNothing) {
  engine::ScopedLogCapture log;
  NativeMessages::Deliver("GameManager", "GPS", "x");  // no Weather.GPSInfo defined
  // Weather is the name of a Lua table, not of a message, so the manager has no method for it.
  NativeMessages::Deliver("GameManager", "Weather", "x");
  NativeMessages::Deliver("NoSuchObject", "GPS", "x");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Weather has no receiver on GameManager"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "found no object named NoSuchObject"));
  // Defined only now, and the journal then holds just "later": the GPS message delivered before
  // was dropped, not kept for the function.
  Define("Weather.GPSInfo");
  NativeMessages::Deliver("GameManager", "GPS", "later");
  EXPECT_THAT(calls, ElementsAre("Weather.GPSInfo(\"later\")")) << "later messages still work";
}

TEST_F(ManagersTest, MessagesFromAnotherThreadArriveOnTheMainThreadWithValidText) {
  Define("Pay.PayCallBack");
  std::thread::id called_on;
  // Set directly and not through Define, since it has to record the thread. It adds nothing to the
  // journal, which is why only PayCallBack is expected there.
  lua->functions["Pay.Recharge"] = [&](const core::ScriptValues&) {
    called_on = std::this_thread::get_id();
    return core::ScriptValues{};
  };
  std::thread sender([] {
    NativeMessages::Send("GameManager", "PayCallBack", "ok \xC3\x28 \xFF end");
    NativeMessages::Send("GameManager", "Recharge", "");
  });
  // Joining before the frame ensures that both messages are queued when it runs.
  sender.join();
  Frame();
  // C3 opens a two-byte sequence, but 28 is a plain "(" and cannot continue it, so C3 alone is
  // replaced and the bracket stays. FF is not valid anywhere in UTF-8 and is replaced as well.
  EXPECT_THAT(calls, ElementsAre("Pay.PayCallBack(\"ok \xEF\xBF\xBD( \xEF\xBF\xBD end\")"));
  // A default thread id equals that of no running thread, so this also fails if Recharge was never
  // called.
  EXPECT_EQ(called_on, std::this_thread::get_id());
}

TEST_F(ManagersTest, TheWeChatApplicationIdFollowsTheBuildKind) {
  engine::Device::Get().set_platform(engine::Platform::Android);
  auto recording = std::make_shared<platform_test::RecordingHost>();
  platform::HostActivity::Install(recording);
  NativeMessages::Deliver("GameManager", "ReturnWeChatAPPID", "");
  // The same message is sent again after this switch, so the id must be chosen for each request
  // and not remembered from the first.
  engine::Device::Get().set_development_build(true);
  NativeMessages::Deliver("GameManager", "ReturnWeChatAPPID", "");
  EXPECT_THAT(
      recording->calls,
      ElementsAre(
          "GetWeChatAPPID(\"" + platform::PlatformMessageManager::WeChatReleaseAppId + "\")",
          "GetWeChatAPPID(\"" + platform::PlatformMessageManager::WeChatDebugAppId + "\")"));
  // This request is answered to the native host; no Lua function takes part.
  EXPECT_THAT(calls, IsEmpty());
  // The installed host is shared by the whole process, so it is removed before the next test.
  platform::HostActivity::Install(nullptr);
}

TEST_F(ManagersTest, TheWeChatApplicationIdOffAndroidFindsNoHostAndIsLogged) {
  engine::ScopedLogCapture log;
  // The platform is not Android here and no host is installed. The failure must be logged as an
  // error and must not leave Deliver as an exception, which would end the test.
  NativeMessages::Deliver("GameManager", "ReturnWeChatAPPID", "");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "ReturnWeChatAPPID"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "no Android host activity"));
}

struct KeyCase {
  engine::Platform running;
  engine::Key key;
  size_t expected_calls;
};

class KeyTest : public ManagersTest, public testing::WithParamInterface<KeyCase> {};

// The key goes down between two frames, is held for two long ones and is then released. Counting
// calls over the whole sequence shows both a missed press and one reported again while the key is
// held.
TEST_P(KeyTest, BackAndHomeReachTheScriptsOnlyWhereTheyShould) {
  engine::Device::Get().set_platform(GetParam().running);
  Define("Platform.AndroidEscapeOrHome");
  Frame();
  engine::Input::Get().SetKey(GetParam().key, true);
  Frame(0.05);  // two and a half fixed steps in this frame: still one press
  Frame(0.05);
  engine::Input::Get().SetKey(GetParam().key, false);
  Frame();
  // Only the number of calls is compared, not the arguments.
  EXPECT_EQ(calls.size(), GetParam().expected_calls);
}

// Both keys are expected to reach the scripts on Android and neither in the editor. Desktop and
// iOS are tried with one key each.
INSTANTIATE_TEST_SUITE_P(Platforms, KeyTest,
                         testing::Values(KeyCase{engine::Platform::Android, engine::Key::Escape, 1},
                                         KeyCase{engine::Platform::Android, engine::Key::Home, 1},
                                         KeyCase{engine::Platform::Editor, engine::Key::Escape,
                                                 0},  // not Windows
                                         KeyCase{engine::Platform::Editor, engine::Key::Home, 0},
                                         KeyCase{engine::Platform::Desktop, engine::Key::Escape, 0},
                                         KeyCase{engine::Platform::IOS, engine::Key::Home, 0}));

TEST_F(ManagersTest, PauseFocusAndQuitAreForwarded) {
  for (const char* f :
       {"Platform.OnApplicationPause", "Platform.OnApplicationFocus", "Platform.OnApplicationQuit"})
    Define(f);
  Frame();
  auto& world = engine::World::Get();
  // Each call below changes the state, since the world starts neither paused nor unfocused, and
  // each change must give exactly one call carrying the new value.
  world.SetPaused(true);
  world.SetPaused(false);
  world.SetFocused(false);
  world.SetFocused(true);
  // Comes last because it ends the world. The scripts must hear of the quit once, without
  // arguments.
  world.Shutdown();
  EXPECT_THAT(calls,
              ElementsAre("Platform.OnApplicationPause(true)", "Platform.OnApplicationPause(false)",
                          "Platform.OnApplicationFocus(false)", "Platform.OnApplicationFocus(true)",
                          "Platform.OnApplicationQuit()"));
}

}  // namespace
