// The Android bridge against a real Java virtual machine started in this process. A process can
// start the machine once: the host tests share it, and the tests of starting it run in a fresh
// process each. The Java test hosts journal what they received with its Java types; the tests
// read that journal from Java.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "platform/android_platform.h"
#include "platform/host_activity.h"
#include "platform/java/java_activity.h"
#include "platform/java/java_vm.h"
#include "platform/native_messages.h"
#include "platform/platform_message_manager.h"
#include "tests/core/fake_script_host.h"
#include "tests/support/fresh_process.h"

namespace {

using platform::AndroidPlatform;
using platform::HostCallError;
using platform::JavaVm;
using testing::HasSubstr;
using namespace std::string_literals;

// The build passes in the path of the test hosts' jar. A host is named by this path, a colon and
// the class.
const std::string kHosts = HALLSHELL_TEST_HOSTS_JAR;

// The manager host with the platform message manager and a journaling Lua stand-in, Android
// simulated, and the host activity of `host_class` in the process's virtual machine, which the
// first test starts. The scene and the host activity go with the fixture.
class JavaHostTest : public testing::Test {
 protected:
  ~JavaHostTest() override {
    engine::World::Get().Shutdown();
    platform::HostActivity::Install(nullptr);
  }
  void StartHost(const std::string& host_class) {
    engine::Device::Get().set_platform(engine::Platform::Android);
    auto* manager_host = engine::SceneObject::Create("GameManager");
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    lua = manager_host->AddComponent<core_test::FakeScriptHost>();
    facade.AddManager("LuaManager", lua);
    facade.AddManager<platform::PlatformMessageManager>("PlatformMessageManager");
    if (JavaVm* running = JavaVm::Running())
      platform::HostActivity::Install(
          std::make_shared<platform::JavaActivity>(*running, host_class));
    else
      platform::StartJavaHost(kHosts + ":" + host_class, {"-Xcheck:jni"});
  }
  // What the Java test host received, one call a line.
  std::string Received() {
    JNIEnv* env = JavaVm::Running()->Env();
    platform::LocalFrame frame(env, 4);
    jclass cls = env->FindClass("TestHost");
    jmethodID received = env->GetStaticMethodID(cls, "received", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, received));
    EXPECT_FALSE(env->ExceptionCheck());
    return platform::ToUtf8(env, text);
  }
  // Has the test host send the message `method` with a text ending in half a surrogate pair.
  void SendHalfPairFromJavaThread(const std::string& method) {
    JNIEnv* env = JavaVm::Running()->Env();
    platform::LocalFrame frame(env, 8);
    jclass cls = env->FindClass("TestHost");
    jmethodID send = env->GetStaticMethodID(cls, "sendHalfPair", "(Ljava/lang/String;)V");
    env->CallStaticVoidMethod(cls, send, platform::NewJavaString(env, method));
    ASSERT_FALSE(env->ExceptionCheck());
  }
  // Journals each call of the Lua function `name` with its text argument.
  void Define(const std::string& name) {
    lua->functions[name] = [this, name](const core::ScriptValues& args) {
      lua_calls.push_back(name + "(" + std::get<std::string>(args.at(0)) + ")");
      return core::ScriptValues{};
    };
  }
  void Frame() { loop.Step(1.0 / 30); }

  engine::ScopedDevice device;
  engine::Loop loop{engine::World::Get()};
  // Null until StartHost has run.
  core_test::FakeScriptHost* lua = nullptr;
  std::vector<std::string> lua_calls;
  AndroidPlatform android;
};

TEST_F(JavaHostTest, EveryOperationReachesItsJavaMethodWithTheJavaTypesInOrder) {
  StartHost("TestHost");
  engine::ScopedLogCapture log;
  EXPECT_TRUE(android.RegisterToWx());
  android.ShareWXImage("牌.png", true);
  android.ShareWXWeb("https://127.0.0.1/s", "标题", "d", "i.png", false);
  EXPECT_EQ(android.RecordSavePath(), "/sdcard/录音/🎵");
  android.StartRecord("bad\xFF.amr");  // not UTF-8: the host gets a replacement character
  android.StopRecord();
  android.CancelRecord();
  android.PlayAudio("v.amr");
  android.PlayAudio(std::string("n\0ul.amr", 8));  // a NUL inside a text reaches Java whole
  const std::string long_path(300, 'p');           // longer than the texts converted on the stack
  android.PlayAudio(long_path);
  android.Shake(500);
  EXPECT_EQ(android.AppVestInit(), 42);
  EXPECT_EQ(android.GetServerIPAndPort("localhost", 9000), "127.0.0.1:9000");
  EXPECT_EQ(android.GetClientIP(), "127.0.0.1");
  android.Awake();
  android.Recharge("p", "[]");
  EXPECT_EQ(Received(),
            "registerToWx()\n"
            "shareWXImage(String 牌.png, boolean true)\n"
            "shareWXWeb(String https://127.0.0.1/s, String 标题, String d, String i.png, "
            "boolean false)\n"
            "RecordSavePath()\n"
            "StartRecord(String bad\xEF\xBF\xBD.amr)\n"
            "StopRecord()\n"
            "CancelRecord()\n"
            "PlayAudio(String v.amr)\n"
            "PlayAudio(String n\0ul.amr)\n"
            "PlayAudio(String "s +
                long_path +
                ")\n"
                "Vibration(long 500)\n"
                "AppVestInit()\n"
                "GetServerIPAndPort(String localhost, int 9000)\n"
                "GetClientIP()");
  EXPECT_TRUE(log->Contains("==========="));
}

TEST_F(JavaHostTest, OpenPackageCallsTheHostOnlyForABundle) {
  StartHost("TestHost");
  // With an empty third argument nothing is sent to the host, not even for "ios". The journal
  // therefore holds only the second call.
  android.OpenPackage("ios", "", "");
  android.OpenPackage("", "", "installed.game");
  EXPECT_EQ(Received(), "OpenPackage(String installed.game)");
}

TEST_F(JavaHostTest, AnswersFromJavaThreadsReachTheirLuaFunctionsOnTheMainThread) {
  StartHost("TestHost");
  Define("WeChat.SuccessToWx");
  Define("Shareinstall.GetShareinstallInfo");
  android.LoginToWx();
  android.GetShareinstallInfo();
  // Holds even if the Java thread has already answered, because delivery waits for Frame().
  EXPECT_TRUE(lua_calls.empty()) << "answers wait for the main thread's next frame";
  Frame();
  EXPECT_THAT(lua_calls,
              testing::ElementsAre("WeChat.SuccessToWx({\"code\":\"desktop-test-host\"})",
                                   "Shareinstall.GetShareinstallInfo({\"channel\":\"desktop\"})"));
}

TEST_F(JavaHostTest, MessageTextsAreMadeValidAndUnknownMethodsAreLogged) {
  StartHost("TestHost");
  Define("Pay.PayCallBack");
  engine::ScopedLogCapture log;
  // Half a surrogate pair has no UTF-8 form, so the Lua function must get U+FFFD in its place, the
  // bytes EF BF BD.
  SendHalfPairFromJavaThread("PayCallBack");
  // The unknown name must end in a warning only, and must not disturb the message sent before it.
  SendHalfPairFromJavaThread("NoSuchMethod");
  Frame();
  EXPECT_THAT(lua_calls, testing::ElementsAre("Pay.PayCallBack(half a pair: \xEF\xBF\xBD)"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "NoSuchMethod has no receiver"));
}

TEST_F(JavaHostTest, TheWeChatApplicationIdGoesToTheHost) {
  StartHost("TestHost");
  // Deliver runs the receiver at once on this thread, so no Frame() is needed. The device is not
  // marked as a development build, hence the release id.
  platform::NativeMessages::Deliver("GameManager", "ReturnWeChatAPPID", "");
  EXPECT_EQ(Received(),
            "GetWeChatAPPID(String " + platform::PlatformMessageManager::WeChatReleaseAppId + ")");
}

// The operation is only a label for failures. The error is a part of the expected message and uses
// the Java name and JNI signature, which can differ from the C++ name: LoginToWx appears as
// authorizeToWx()V.
struct Fault {
  const char* operation;
  std::function<void(AndroidPlatform&)> call;
  const char* error;
};

// Covers two kinds of fault, a method that cannot be found under its signature and a method that
// throws. Both must arrive as HostCallError and not as a Java exception left pending.
TEST_F(JavaHostTest, HostFaultsAreErrorsNamingMethodAndExceptionAndLaterCallsWork) {
  StartHost("FaultyHost");
  const std::vector<Fault> faults = {
      {"LoginToWx", [](AndroidPlatform& a) { a.LoginToWx(); },
       "authorizeToWx()V is missing or has another signature: java.lang.NoSuchMethodError"},
      {"Shake", [](AndroidPlatform& a) { a.Shake(500); },
       "Vibration(J)V is missing or has another signature: java.lang.NoSuchMethodError"},
      {"PlayAudio", [](AndroidPlatform& a) { a.PlayAudio("v.amr"); },
       "PlayAudio(Ljava/lang/String;)V threw: java.lang.IllegalStateException: no audio device "
       "for v.amr"},
      {"AppVestInit", [](AndroidPlatform& a) { a.AppVestInit(); },
       "AppVestInit()I threw: java.lang.UnsupportedOperationException"},
      {"GetServerIPAndPort", [](AndroidPlatform& a) { a.GetServerIPAndPort("h", 1); },
       "GetServerIPAndPort(Ljava/lang/String;I)Ljava/lang/String; is missing"},
  };
  for (const Fault& f : faults) {
    try {
      f.call(android);
      ADD_FAILURE() << f.operation << " did not fail";
    } catch (const HostCallError& e) {
      EXPECT_THAT(e.what(), HasSubstr(f.error)) << f.operation;
    }
    // A Java exception left uncleared would spoil the next JNI call, so a working call after each
    // fault shows that it was cleared.
    EXPECT_TRUE(android.RegisterToWx()) << "the machine stays usable after " << f.operation;
  }
  // Capturing starts only now, so the log holds nothing from the faults above.
  engine::ScopedLogCapture log;
  EXPECT_EQ(android.RecordSavePath(), "") << "a null string reads as the empty text";
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "RecordSavePath returned null"));
}

// The port changes on each turn, from 0 to 4999, so a stale answer cannot pass for a new one.
// ASSERT stops at the first mismatch and avoids thousands of repeated failures.
TEST_F(JavaHostTest, ManyCallsLeaveNoLocalReferencesBehind) {
  StartHost("TestHost");
  // -Xcheck:jni reports leaked local references; thousands of calls would overflow a frame.
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(android.GetServerIPAndPort("localhost", i), "127.0.0.1:" + std::to_string(i));
}

// A process can start the machine once: these tests run in a process of their own.
TEST(JavaStartTest, AHostThatCannotStartIsAClearError) {
  testing_support::ExpectInAFreshProcess([] {
    for (const std::string& spec : {std::string("TestHost"), kHosts + ":"}) {
      try {
        platform::StartJavaHost(spec);
        ADD_FAILURE() << spec;
      } catch (const platform::JavaStartError& e) {
        EXPECT_THAT(e.what(), HasSubstr("is not CLASSPATH:CLASS"));
      }
    }
    platform::JavaVm::LibraryPath = "/nonexistent/libjvm.so";
    try {
      platform::StartJavaHost(kHosts + ":TestHost");
      ADD_FAILURE() << "no machine to load";
    } catch (const platform::JavaStartError& e) {
      EXPECT_THAT(e.what(), HasSubstr("cannot load the Java virtual machine"));
    }
  });
}

TEST(JavaStartTest, AMissingHostClassIsAClearErrorAndOneWithoutMessagesAWarning) {
  testing_support::ExpectInAFreshProcess([] {
    engine::ScopedLogCapture log;
    try {
      platform::StartJavaHost(kHosts + ":NoSuchHost");
      ADD_FAILURE() << "no such class";
    } catch (const platform::JavaStartError& e) {
      EXPECT_THAT(e.what(), HasSubstr("the host class NoSuchHost is not found"));
      EXPECT_THAT(e.what(), HasSubstr("NoClassDefFoundError"));
    }
    platform::JavaActivity quiet(*JavaVm::Running(), "NoMessages");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "declares no native SendShellMessage"));
    EXPECT_THROW(platform::JavaVm::Start(kHosts), platform::JavaStartError) << "once per process";
  });
}

}  // namespace
