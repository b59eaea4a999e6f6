#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/host_activity.h"
#include "platform/platform.h"

namespace platform {

// Forwards every operation to the Android host activity by Java method name, synchronously.
// A host call that fails (missing method, other signature, exception) throws HostCallError.
class AndroidPlatform : public Platform {
 public:
  void Awake() override {}
  std::string GB18030Encoding(std::span<const std::uint8_t> code) override;
  bool RegisterToWx() override;
  void LoginToWx() override;
  void ShareWXImage(std::string_view path, bool isTimeLine) override;
  void ShareWXWeb(std::string_view url, std::string_view title, std::string_view description,
                  std::string_view imagePath, bool isTimeLine) override;
  std::string RecordSavePath() override;
  void StartRecord(std::string_view fileName) override;
  void StopRecord() override;
  void CancelRecord() override;
  void PlayAudio(std::string_view path) override;
  // Nothing for an empty bundle; otherwise asks the host to open that app and, when it could
  // not, opens `android` as a URL (when set).
  void OpenPackage(std::string_view ios, std::string_view android,
                   std::string_view bundle) override;
  // Payment results arrive as the "Recharge" and "PayCallBack" messages.
  void Recharge(std::string_view productid, std::string_view list) override {}
  void Shake(std::int64_t ms) override;
  void GetShareinstallInfo() override;
  std::int32_t AppVestInit() override;
  std::string GetServerIPAndPort(std::string_view host, std::int32_t port) override;
  std::string GetClientIP() override;

 private:
  // A host call without a result, and one whose result is a bool, an int or a string (a null
  // string reads as the empty text, with a warning). The arguments stay on the caller's stack.
  static void CallSdkApi(std::string_view apiName, std::initializer_list<HostValue> args = {});
  template <class T>
  static T CallSdkApiReturn(std::string_view apiName, std::initializer_list<HostValue> args = {});
};

}  // namespace platform
