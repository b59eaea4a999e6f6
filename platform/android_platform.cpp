#include "platform/android_platform.h"

#include <type_traits>
#include <utility>

#include "core/text_encoding.h"
#include "engine/log.h"
#include "platform/url_opener.h"

namespace platform {

void AndroidPlatform::CallSdkApi(std::string_view apiName, std::initializer_list<HostValue> args) {
  HostActivity::Current().Call(apiName, args, HostResult::Void);
}

template <class T>
T AndroidPlatform::CallSdkApiReturn(std::string_view apiName,
                                    std::initializer_list<HostValue> args) {
  if constexpr (std::is_same_v<T, bool>) {
    return std::get<bool>(HostActivity::Current().Call(apiName, args, HostResult::Boolean));
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return std::get<std::int32_t>(HostActivity::Current().Call(apiName, args, HostResult::Int));
  } else {
    static_assert(std::is_same_v<T, std::string>);
    auto text = std::get<std::optional<std::string>>(
        HostActivity::Current().Call(apiName, args, HostResult::String));
    if (text) return std::move(*text);
    engine::Log::Warning("the host method " + std::string(apiName) +
                         " returned null; the empty text stands in");
    return {};
  }
}

std::string AndroidPlatform::GB18030Encoding(std::span<const std::uint8_t> code) {
  return core::DecodeGB18030(code);
}

bool AndroidPlatform::RegisterToWx() {
  return CallSdkApiReturn<bool>("registerToWx");
}

void AndroidPlatform::LoginToWx() {
  // The host's name for this operation differs from the C++ one. The text is the lookup key, so
  // renaming the C++ method must leave it alone.
  CallSdkApi("authorizeToWx");
}

void AndroidPlatform::ShareWXImage(std::string_view path, bool isTimeLine) {
  CallSdkApi("shareWXImage", {path, isTimeLine});
}

void AndroidPlatform::ShareWXWeb(std::string_view url, std::string_view title,
                                 std::string_view description, std::string_view imagePath,
                                 bool isTimeLine) {
  CallSdkApi("shareWXWeb", {url, title, description, imagePath, isTimeLine});
}

std::string AndroidPlatform::RecordSavePath() {
  return CallSdkApiReturn<std::string>("RecordSavePath");
}

void AndroidPlatform::StartRecord(std::string_view fileName) {
  CallSdkApi("StartRecord", {fileName});
}

void AndroidPlatform::StopRecord() {
  CallSdkApi("StopRecord");
}

void AndroidPlatform::CancelRecord() {
  CallSdkApi("CancelRecord");
}

void AndroidPlatform::PlayAudio(std::string_view path) {
  CallSdkApi("PlayAudio", {path});
}

void AndroidPlatform::OpenPackage(std::string_view ios, std::string_view android,
                                  std::string_view bundle) {
  if (bundle.empty()) return;
  if (CallSdkApiReturn<bool>("OpenPackage", {bundle})) return;
  if (!android.empty()) UrlOpener::Open(std::string(android));
}

void AndroidPlatform::Shake(std::int64_t ms) {
  engine::Log::Info("===========");
  CallSdkApi("Vibration", {ms});
}

void AndroidPlatform::GetShareinstallInfo() {
  CallSdkApi("ShareInstallAPPInfo");
}

std::int32_t AndroidPlatform::AppVestInit() {
  return CallSdkApiReturn<std::int32_t>("AppVestInit");
}

std::string AndroidPlatform::GetServerIPAndPort(std::string_view host, std::int32_t port) {
  engine::Log::Info("GetServerIPAndPort");
  return CallSdkApiReturn<std::string>("GetServerIPAndPort", {host, port});
}

std::string AndroidPlatform::GetClientIP() {
  return CallSdkApiReturn<std::string>("GetClientIP");
}

}  // namespace platform
