// The native platform bridge as the scripts see it: CrossPlatform and the three implementations.
// Scripts reach the platform as CrossPlatform.Inst.PlatFormInstance, an object of its concrete
// class, so PCPlatform's own members are reachable too.
#include <memory>
#include <optional>
#include <string>

#include "core/script_host.h"
#include "engine/component.h"
#include "platform/android_platform.h"
#include "platform/cross_platform.h"
#include "platform/ios_platform.h"
#include "platform/pc_platform.h"
#include "scripting/bind/area.h"
#include "scripting/bind/byte_array.h"

namespace {

using platform::Platform;
using scripting::bind::ByteArray;
using scripting::bind::ClassBuilder;

// Every operation of the interface, bound on an implementation class.
template <class T>
ClassBuilder<T>& BindOperations(ClassBuilder<T>& cls) {
  using Text = std::optional<std::string>;
  return cls.template Constructor<>()
      .Method("Awake", [](T& self) { self.Awake(); })
      .Method("GB18030Encoding",
              [](T& self, const ByteArray& code) { return self.GB18030Encoding(code.bytes()); },
              {"code"})
      .Method("RegisterToWx", [](T& self) { return self.RegisterToWx(); })
      .Method("LoginToWx", [](T& self) { self.LoginToWx(); })
      .Method("ShareWXImage",
              [](T& self, std::string_view path, bool isTimeLine) {
                self.ShareWXImage(path, isTimeLine);
              },
              {"path", "isTimeLine"})
      .Method("ShareWXWeb",
              [](T& self, std::string_view url, std::string_view title,
                 std::string_view description, std::string_view imagePath, bool isTimeLine) {
                self.ShareWXWeb(url, title, description, imagePath, isTimeLine);
              },
              {"url", "title", "description", "imagePath", "isTimeLine"})
      .Method("RecordSavePath", [](T& self) { return self.RecordSavePath(); })
      .Method("StartRecord", [](T& self, std::string_view fileName) { self.StartRecord(fileName); },
              {"fileName"})
      .Method("StopRecord", [](T& self) { self.StopRecord(); })
      .Method("CancelRecord", [](T& self) { self.CancelRecord(); })
      .Method("PlayAudio", [](T& self, std::string_view path) { self.PlayAudio(path); }, {"path"})
      .Method("OpenPackage",
              [](T& self, Text ios, Text android, Text bundle) {
                self.OpenPackage(ios.value_or(""), android.value_or(""), bundle.value_or(""));
              },
              {"ios", "android", "bundle"})
      .Method("Recharge",
              [](T& self, std::string_view productid, std::string_view list) {
                self.Recharge(productid, list);
              },
              {"productid", "list"})
      .Method("Shake", [](T& self, std::int64_t ms) { self.Shake(ms); }, {"ms"})
      .Method("GetShareinstallInfo", [](T& self) { self.GetShareinstallInfo(); })
      .Method("AppVestInit", [](T& self) { return self.AppVestInit(); })
      .Method("GetServerIPAndPort",
              [](T& self, std::string_view host, std::int32_t port) {
                return self.GetServerIPAndPort(host, port);
              },
              {"host", "port"})
      .Method("GetClientIP", [](T& self) { return self.GetClientIP(); });
}

}  // namespace

HALLSHELL_BINDINGS(platform) {
  // Both properties are given a getter and no setter. Inst belongs to the class and
  // PlatFormInstance to the object it returns, which gives the two-step path that scripts use.
  registry.Class<platform::CrossPlatform>("CrossPlatform")
      .Constructor<>()
      .StaticProperty("Inst", [] { return platform::CrossPlatform::Inst(); })
      .Property("PlatFormInstance",
                [](platform::CrossPlatform& self) { return self.PlatFormInstance(); })
      .Doc(
          "Holds the platform implementation of the running device, chosen once: "
          "CrossPlatform.Inst.PlatFormInstance is an AndroidPlatform, IOSPlatform or PCPlatform.");

  // Held in a named variable because BindOperations takes the builder by non-const reference.
  auto android = registry.Class<platform::AndroidPlatform>("AndroidPlatform");
  BindOperations(android).Doc(
      "The native side on Android: each operation calls the host activity's Java method of the "
      "same purpose; a failed host call is a Lua error naming the method and the exception.");

  auto ios = registry.Class<platform::IOSPlatform>("IOSPlatform");
  BindOperations(ios).Doc("The iOS placeholder: empty or neutral answers.");

  auto pc = registry.Class<platform::PCPlatform>("PCPlatform");
  // The shared operations come first, and the returned builder then takes the members that are
  // bound for this class alone.
  BindOperations(pc)
      .Method("GetDeviceInfo", &platform::PCPlatform::GetDeviceInfo)
      .Method("StartGetValidateToken",
              [](platform::PCPlatform& self, engine::Behaviour* target,
                 std::shared_ptr<core::ScriptFunction> func) {
                // Stays empty when the script gives no function. Wrapping a null func would
                // produce a callback that looks usable and dereferences null when the token
                // arrives.
                platform::OnValidateToken call;
                // The shared pointer is captured by value and keeps the script function alive
                // after this binding has returned, since the token is delivered later.
                if (func) call = [func](const std::string& token) { func->Call({token}); };
                self.StartGetValidateToken(target, std::move(call));
              },
              {"target", "func"})
      .Doc(
          "The desktop placeholder: neutral answers; StartGetValidateToken calls func with "
          "\"PCPlatform\" one second later, as a routine of target.");
}
