// The platform implementations: the choice by running platform, the placeholders' answers, the
// Android host contract (names, argument types, results) over a recording host, OpenPackage's
// fallback URL and the desktop's validate token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "platform/android_platform.h"
#include "platform/cross_platform.h"
#include "platform/ios_platform.h"
#include "platform/pc_platform.h"
#include "platform/url_opener.h"
#include "tests/platform/recording_host.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AndroidPlatform;
using platform::HostActivity;
using platform::HostAnswer;
using testing::ElementsAre;
using testing::IsEmpty;

const std::vector<std::uint8_t> kPai = {0xC5, 0xC6};  // 牌 in GB18030

// One row of the choice test: the platform the device reports, and the label that the test works
// out from the type of the chosen object.
struct Choice {
  engine::Platform running;
  const char* expected;
};

class CrossPlatformChoiceTest : public testing::TestWithParam<Choice> {
 protected:
  engine::ScopedDevice device;
  platform::ScopedCrossPlatform chosen_afresh;
};

TEST_P(CrossPlatformChoiceTest, TheFirstReadChoosesByTheRunningPlatformOnce) {
  // The platform has to be set before the first Inst() below, because that read fixes the choice.
  // For the same reason each row must start with no choice made yet: after an Android row, an iOS
  // row in the same process would still find the Android object.
  engine::Device::Get().set_platform(GetParam().running);
  const auto& holder = platform::CrossPlatform::Inst();
  platform::Platform* chosen = holder->PlatFormInstance().get();
  // The label comes from the object's real type, not from anything it says about itself. A null
  // pointer fails all three casts and ends as "none", so a missing platform shows up as a wrong
  // name instead of a crash.
  const std::string name = dynamic_cast<AndroidPlatform*>(chosen)         ? "android"
                           : dynamic_cast<platform::IOSPlatform*>(chosen) ? "ios"
                           : dynamic_cast<platform::PCPlatform*>(chosen)  ? "pc"
                                                                          : "none";
  EXPECT_EQ(name, GetParam().expected);

  // Changing the platform afterwards must not change the choice. The Android, Desktop and Editor
  // rows prove this; for the iOS row the value stays the same.
  engine::Device::Get().set_platform(engine::Platform::IOS);
  EXPECT_EQ(platform::CrossPlatform::Inst(), holder) << "the same holder every time";
  EXPECT_EQ(platform::CrossPlatform::Inst()->PlatFormInstance().get(), chosen);
}

INSTANTIATE_TEST_SUITE_P(Platforms, CrossPlatformChoiceTest,
                         testing::Values(Choice{engine::Platform::Android, "android"},
                                         Choice{engine::Platform::IOS, "ios"},
                                         Choice{engine::Platform::Desktop, "pc"},
                                         Choice{engine::Platform::Editor, "pc"}));

TEST(PlaceholderTest, DesktopAnswersNeutrallyAndDecodesGB18030) {
  engine::ScopedLogCapture log;
  platform::PCPlatform pc;
  EXPECT_FALSE(pc.RegisterToWx());
  EXPECT_EQ(pc.RecordSavePath(), "");
  EXPECT_EQ(pc.AppVestInit(), 0);
  EXPECT_EQ(pc.GetServerIPAndPort("127.0.0.1", 80), "");
  EXPECT_EQ(pc.GetClientIP(), "");
  EXPECT_EQ(pc.GetDeviceInfo(), "PCPlatform");
  EXPECT_EQ(pc.GB18030Encoding({}), "");
  EXPECT_EQ(pc.GB18030Encoding(kPai), "牌");
  // GetDeviceInfo has already returned this word, so the check shows that it was returned without
  // being logged. It also makes sure that the Info line found next comes from GetShareinstallInfo
  // alone.
  EXPECT_FALSE(log->Contains("PCPlatform"));
  pc.GetShareinstallInfo();
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "PCPlatform"));
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, ""));
}

// The order of calls matters here. The four quiet operations run first, so the log can be checked
// as empty before the three that report an error are called.
TEST(PlaceholderTest, IOSAnswersEmptyAndReportsItsThreeWrongOperations) {
  engine::ScopedLogCapture log;
  platform::IOSPlatform ios;
  EXPECT_FALSE(ios.RegisterToWx());
  EXPECT_EQ(ios.GB18030Encoding(kPai), "");
  EXPECT_EQ(ios.RecordSavePath(), "");
  ios.GetShareinstallInfo();
  EXPECT_TRUE(log->Lines().empty());
  EXPECT_EQ(ios.AppVestInit(), -1);
  EXPECT_EQ(ios.GetServerIPAndPort("127.0.0.1", 80), "");
  EXPECT_EQ(ios.GetClientIP(), "");
  std::vector<std::string> errors;
  // Only error lines are gathered, so a line of another level does not fail the test. ElementsAre
  // then wants exactly these three texts, in the order of the calls above.
  for (const auto& line : log->Lines())
    if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
  EXPECT_THAT(errors,
              ElementsAre("AppVestInit Wrong", "GetServerIPAndPort Wrong", "GetClientIP Wrong"));
}

class AndroidPlatformTest : public testing::Test {
 protected:
  // Members are built before this body runs, so android exists before its host is installed. The
  // tests therefore rely on the host being looked up when an operation is called, not when the
  // platform object is made.
  AndroidPlatformTest() {
    engine::Device::Get().set_platform(engine::Platform::Android);
    HostActivity::Install(host);
  }
  ~AndroidPlatformTest() override { HostActivity::Install(nullptr); }

  engine::ScopedDevice device;
  platform::ScopedUrlOpener opener;

  // Shared with HostActivity, while the test keeps its own pointer to set answers and read the
  // journal.
  std::shared_ptr<platform_test::RecordingHost> host =
      std::make_shared<platform_test::RecordingHost>();
  AndroidPlatform android;
};

// One operation with the journal text it must produce. The operation's name serves only to label a
// failure.
struct HostCall {
  const char* operation;
  std::function<void(AndroidPlatform&)> call;
  const char* expected;
};

// The expected texts carry the argument types as well as the values: strings are quoted, booleans
// are bare, and the 500L of Vibration is a different number type from the plain 9000 of
// GetServerIPAndPort. A changed type thus fails the test even when the value is the same.
TEST_F(AndroidPlatformTest, EveryOperationCallsItsHostMethodWithTheArgumentTypesInOrder) {
  const std::vector<HostCall> cases = {
      {"LoginToWx", [](AndroidPlatform& a) { a.LoginToWx(); }, "authorizeToWx()"},
      {"RegisterToWx", [](AndroidPlatform& a) { a.RegisterToWx(); }, "registerToWx()"},
      {"ShareWXImage", [](AndroidPlatform& a) { a.ShareWXImage("a.png", true); },
       "shareWXImage(\"a.png\", true)"},
      {"ShareWXWeb", [](AndroidPlatform& a) { a.ShareWXWeb("u", "t", "d", "i.png", false); },
       "shareWXWeb(\"u\", \"t\", \"d\", \"i.png\", false)"},
      {"RecordSavePath", [](AndroidPlatform& a) { a.RecordSavePath(); }, "RecordSavePath()"},
      {"StartRecord", [](AndroidPlatform& a) { a.StartRecord("v.amr"); }, "StartRecord(\"v.amr\")"},
      {"StopRecord", [](AndroidPlatform& a) { a.StopRecord(); }, "StopRecord()"},
      {"CancelRecord", [](AndroidPlatform& a) { a.CancelRecord(); }, "CancelRecord()"},
      {"PlayAudio", [](AndroidPlatform& a) { a.PlayAudio("v.amr"); }, "PlayAudio(\"v.amr\")"},
      {"OpenPackage", [](AndroidPlatform& a) { a.OpenPackage("i", "", "com.x"); },
       "OpenPackage(\"com.x\")"},
      {"Shake", [](AndroidPlatform& a) { a.Shake(500); }, "Vibration(500L)"},
      {"GetShareinstallInfo", [](AndroidPlatform& a) { a.GetShareinstallInfo(); },
       "ShareInstallAPPInfo()"},
      {"AppVestInit", [](AndroidPlatform& a) { a.AppVestInit(); }, "AppVestInit()"},
      {"GetServerIPAndPort", [](AndroidPlatform& a) { a.GetServerIPAndPort("game.host", 9000); },
       "GetServerIPAndPort(\"game.host\", 9000)"},
      {"GetClientIP", [](AndroidPlatform& a) { a.GetClientIP(); }, "GetClientIP()"},
  };
  for (const HostCall& c : cases) {
    // Each case starts with an empty journal, so ElementsAre also proves that the operation made
    // one host call and no more.
    host->calls.clear();
    c.call(android);
    EXPECT_THAT(host->calls, ElementsAre(c.expected)) << c.operation;
  }
  host->calls.clear();
  android.Awake();
  android.Recharge("p1", "[]");
  EXPECT_THAT(host->calls, IsEmpty()) << "Awake and Recharge call nothing";
}

TEST_F(AndroidPlatformTest, HostResultsAreReturnedAndANullTextReadsEmpty) {
  // Answers are keyed by the host's method name, which can differ from the operation's:
  // RegisterToWx asks for registerToWx. A key with the wrong case would be passed over and the
  // neutral answer returned.
  host->answers["registerToWx"] = true;
  host->answers["AppVestInit"] = std::int32_t{7};
  host->answers["GetServerIPAndPort"] = std::optional<std::string>("10.0.0.1:9000");
  // An optional without a value stands for a null text from the host. The caller gets an empty
  // string for it, and a warning goes to the log.
  host->answers["GetClientIP"] = std::optional<std::string>();
  EXPECT_TRUE(android.RegisterToWx());
  EXPECT_EQ(android.AppVestInit(), 7);
  EXPECT_EQ(android.GetServerIPAndPort("game.host", 9000), "10.0.0.1:9000");
  engine::ScopedLogCapture log;
  EXPECT_EQ(android.GetClientIP(), "");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "GetClientIP returned null"));
  EXPECT_EQ(android.GB18030Encoding(kPai), "牌");
}

// RecordingHost writes its calls to the same log as the platform, so a single list shows which
// came first. Swapping the log line and the host call in either operation would change the order
// of this list.
TEST_F(AndroidPlatformTest, ShakeAndGetServerIPAndPortWriteTheirLogLineBeforeTheCall) {
  engine::ScopedLogCapture log;
  android.Shake(500);
  android.GetServerIPAndPort("h", 1);
  std::vector<std::string> lines;
  for (const auto& line : log->Lines()) lines.push_back(line.text);
  EXPECT_THAT(lines, ElementsAre("===========", "host call Vibration(500L)", "GetServerIPAndPort",
                                 "host call GetServerIPAndPort(\"h\", 1)"));
}

// OpenPackage's fallback URL goes to the URL opener, here a command that writes it to a file.
class OpenPackageTest : public AndroidPlatformTest {
 protected:
  // With sh -c, the first word after the script becomes $0 and the next one $1. The output file is
  // given here as $0, so the URL that the opener appends arrives as $1. The script appends with
  // >>, so an unwanted earlier opening stays visible in the file.
  OpenPackageTest() {
    platform::UrlOpener::Command = {"/bin/sh", "-c", "printf '%s\\n' \"$1\" >> \"$0\"",
                                    opened.string()};
  }
  // A file that does not exist reads as empty, meaning that no URL was opened. The tests read it
  // straight after OpenPackage, so they depend on the command having finished when that call
  // returns.
  std::string Opened() {
    return std::filesystem::exists(opened) ? testing_support::ReadFile(opened) : "";
  }
  // Must stay declared before opened, which is built from its path; members are initialized in the
  // order of their declaration.
  testing_support::TempDir dir;
  std::filesystem::path opened = dir.path() / "opened.txt";
};

TEST_F(OpenPackageTest, AnEmptyBundleCallsNothingAndOpensNothing) {
  android.OpenPackage("ios", "https://127.0.0.1/app", "");
  EXPECT_THAT(host->calls, IsEmpty());
  EXPECT_EQ(Opened(), "");
}

TEST_F(OpenPackageTest, TheURLIsOpenedOnlyWhenTheHostCouldNotOpenTheApp) {
  host->answers["OpenPackage"] = true;
  android.OpenPackage("", "https://127.0.0.1/app", "com.x");
  EXPECT_EQ(Opened(), "") << "the host opened the app";

  host->answers["OpenPackage"] = false;
  android.OpenPackage("", "", "com.x");
  EXPECT_EQ(Opened(), "") << "no URL to fall back on";

  // In a shell, & and $(x) would split the command and start another one. The URL must reach the
  // file unchanged, followed by the newline from printf.
  android.OpenPackage("ios-only", "https://127.0.0.1/app?a=1&b=$(x)", "com.x");
  EXPECT_EQ(Opened(), "https://127.0.0.1/app?a=1&b=$(x)\n") << "one argument, no shell";
  // The host is asked first in all three cases, even in the one that has no URL.
  EXPECT_EQ(host->calls.size(), 3u);
}

TEST_F(OpenPackageTest, AnOpenerThatCannotStartIsLogged) {
  host->answers["OpenPackage"] = false;
  // Replaces the fixture's command with a path inside the fresh temporary directory, where no such
  // file exists. The failure is expected as a log line, not as an exception.
  platform::UrlOpener::Command = {(dir.path() / "no-such-opener").string()};
  engine::ScopedLogCapture log;
  android.OpenPackage("", "https://127.0.0.1/app", "com.x");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "could not start"));
}

TEST(HostActivityTest, AndroidWithoutAHostUsesTheStandInWhichLogsEachCall) {
  engine::ScopedDevice device;
  engine::Device::Get().set_platform(engine::Platform::Android);
  engine::ScopedLogCapture log;
  AndroidPlatform android;
  android.Shake(500);
  EXPECT_FALSE(android.RegisterToWx());
  EXPECT_EQ(android.AppVestInit(), 0);
  EXPECT_EQ(android.GetClientIP(), "");
  EXPECT_TRUE(log->Contains("stand-in host activity: Vibration(500L)"));
  EXPECT_TRUE(log->Contains("stand-in host activity: GetClientIP()"));
}

TEST(HostActivityTest, ThereIsNoHostOffAndroid) {
  engine::ScopedDevice device;
  engine::Device::Get().set_platform(engine::Platform::Desktop);
  EXPECT_THROW(HostActivity::Current(), platform::HostCallError);
  EXPECT_THROW(AndroidPlatform().LoginToWx(), platform::HostCallError);
}

// An empty component that serves only as the target for StartGetValidateToken.
class Holder : public engine::Behaviour {};

TEST(ValidateTokenTest, TheFunctionGetsPCPlatformOnceOneSecondLater) {
  engine::Loop loop(engine::World::Get());
  auto* target = engine::SceneObject::Create("target")->AddComponent<Holder>();
  std::vector<std::pair<double, std::string>> calls;
  const double started = engine::World::Get().clock().time();
  platform::PCPlatform().StartGetValidateToken(target, [&](const std::string& token) {
    calls.emplace_back(engine::World::Get().clock().time() - started, token);
  });
  for (int i = 0; i < 7; ++i) loop.Step(0.125);  // steps that add up exactly
  EXPECT_THAT(calls, IsEmpty());
  for (int i = 0; i < 16; ++i) loop.Step(0.125);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NEAR(calls[0].first, 1.0, 1e-9);
  EXPECT_EQ(calls[0].second, "PCPlatform");

  platform::PCPlatform().StartGetValidateToken(target, nullptr);
  for (int i = 0; i < 16; ++i) loop.Step(0.125);  // no function: nothing to call, no failure
  EXPECT_THROW(platform::PCPlatform().StartGetValidateToken(nullptr, {}), std::invalid_argument);
  engine::World::Get().Shutdown();  // the call's function points into this test
}

}  // namespace
