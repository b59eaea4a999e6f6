// The platform classes as the scripts see them: the bound names, the concrete class behind
// CrossPlatform.Inst.PlatFormInstance, host failures as Lua errors and the validate token.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/scene_object.h"
#include "platform/cross_platform.h"
#include "platform/host_activity.h"
#include "scripting/bind/stack.h"
#include "tests/platform/recording_host.h"
#include "tests/scripting/lua_fixture.h"
#include "tests/support/binding_surface.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(PlatformBindingSurfaceTest, TheScriptVisibleNamesAreBound) {
  const std::vector<const char*> operations = {
      "Awake",          "GB18030Encoding",    "RegisterToWx", "LoginToWx",    "ShareWXImage",
      "ShareWXWeb",     "StartRecord",        "StopRecord",   "CancelRecord", "PlayAudio",
      "RecordSavePath", "OpenPackage",        "Recharge",     "Shake",        "GetShareinstallInfo",
      "AppVestInit",    "GetServerIPAndPort", "GetClientIP",  "New"};
  // Works on a copy, so the two extra names are expected of PCPlatform and not of the Android and
  // iOS classes.
  std::vector<const char*> pc = operations;
  pc.push_back("GetDeviceInfo");
  pc.push_back("StartGetValidateToken");
  testing_support::ExpectBound({{"CrossPlatform", {"New"}, {"PlatFormInstance", "Inst"}, {}},
                                {"AndroidPlatform", operations, {}, {}},
                                {"IOSPlatform", operations, {}, {}},
                                {"PCPlatform", pc, {}, {}}});
  EXPECT_EQ(scripting::bind::Registry::Global().FindByLuaName("Platform"), nullptr)
      << "\"Platform\" is the scripts' own table of system events";
}

class PlatformBindingsTest : public scripting_test::LuaFixture {
 protected:
  engine::ScopedDevice device;
  platform::ScopedCrossPlatform chosen_afresh;
};

TEST_F(PlatformBindingsTest, TheDesktopInstanceIsAPCPlatformWithItsOwnMembers) {
  Run("p = CrossPlatform.Inst.PlatFormInstance");
  EXPECT_EQ(Eval<std::string>("p:GetDeviceInfo()"), "PCPlatform");
  // rawequal ignores metamethods, so both reads of the instance must give the very same Lua object
  // and not two wrappers that compare equal.
  EXPECT_TRUE(Eval<bool>("rawequal(p, CrossPlatform.Inst.PlatFormInstance)"));
  // Lua's decimal escapes \197\198 are the bytes C5 C6, the GB18030 code of this character. The
  // result is compared as UTF-8.
  EXPECT_EQ(Eval<std::string>("p:GB18030Encoding('\\197\\198')"), "牌");
  EXPECT_EQ(Eval<std::string>("p:GB18030Encoding('')"), "");
  EXPECT_FALSE(Eval<bool>("p:RegisterToWx()"));
  EXPECT_EQ(Eval<int>("p:AppVestInit()"), 0);
  EXPECT_EQ(Eval<std::string>("IOSPlatform.New():GetClientIP()"), "");
  // The text cannot be converted to a number, so the call is refused with the class and method
  // named in the error.
  EXPECT_THAT(ErrorOf("p:Shake('long')"),
              HasSubstr("invalid arguments to method: PCPlatform.Shake"));
}

TEST_F(PlatformBindingsTest, AndroidHostCallsAndTheirFailuresAreLuaErrors) {
  // Set before the script reads the instance, because the class behind it follows the running
  // platform.
  engine::Device::Get().set_platform(engine::Platform::Android);
  auto host = std::make_shared<platform_test::RecordingHost>();
  // The answer the recording host gives to this method. The script below must receive it
  // unchanged.
  host->answers["GetServerIPAndPort"] = std::optional<std::string>("10.0.0.1:9000");
  platform::HostActivity::Install(host);
  Run(R"(
    p = CrossPlatform.Inst.PlatFormInstance
    p:Shake(500)
    p:OpenPackage("ios", "https://127.0.0.1/app", "")
    p:OpenPackage(nil, nil, nil)
    address = p:GetServerIPAndPort("game.host", 9000)
  )");
  EXPECT_EQ(Eval<std::string>("tostring(p):match('^%a+')"), "AndroidPlatform");
  EXPECT_EQ(Eval<std::string>("address"), "10.0.0.1:9000");
  // The exact list also shows what did not reach the host: neither OpenPackage call, one with an
  // empty last argument and one with nil throughout, leaves an entry.
  EXPECT_THAT(host->calls,
              ElementsAre("Vibration(500L)", "GetServerIPAndPort(\"game.host\", 9000)"));

  // The global p still holds the AndroidPlatform object, so its next call looks for a host and
  // finds none. These two lines also undo the process-wide settings made above.
  platform::HostActivity::Install(nullptr);
  engine::Device::Get().set_platform(engine::Platform::Desktop);
  EXPECT_THAT(ErrorOf("p:LoginToWx()"), HasSubstr("no Android host activity"));
}

TEST_F(PlatformBindingsTest, StartGetValidateTokenCallsTheLuaFunctionOneSecondLater) {
  // The component handed to StartGetValidateToken together with the callback. It is pushed as a
  // Behaviour, so Lua gets it under that type.
  auto* target = engine::SceneObject::Create("target")->AddComponent<engine::Behaviour>();
  scripting::bind::Push(L(), static_cast<engine::Behaviour*>(target));
  lua_setglobal(L(), "target");
  Run(R"(
    tokens = {}
    PCPlatform.New():StartGetValidateToken(target, function(token) tokens[#tokens + 1] = token end)
  )");
  // After 29 frames the callback must not have run; after 59 it must have. The wide margin keeps
  // the test from depending on the exact frame.
  for (int i = 0; i < 29; ++i) Frame();
  EXPECT_EQ(Eval<int>("#tokens"), 0);
  for (int i = 0; i < 30; ++i) Frame();
  // The script appends a token on each call, so a single entry also shows that the callback ran
  // only once.
  EXPECT_EQ(Eval<std::vector<std::string>>("tokens"), std::vector<std::string>{"PCPlatform"});
  EXPECT_THAT(ErrorOf("PCPlatform.New():StartGetValidateToken(nil, print)"),
              HasSubstr("no component"));
}

}  // namespace
