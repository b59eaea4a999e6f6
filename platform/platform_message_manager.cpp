#include "platform/platform_message_manager.h"

#include "core/util.h"
#include "engine/device.h"
#include "engine/log.h"
#include "platform/host_activity.h"

namespace platform {
namespace {

// One native answer: the message, the log prefix written first (or none) and the Lua function.
struct Answer {
  // The pointers refer to string literals, so a copied Answer stays valid for the life of the
  // program.
  const char* message;
  const char* log_prefix;
  const char* module;
  const char* function;
};

constexpr Answer kAnswers[] = {
    {"AuthorizeToWx", nullptr, "WeChat", "AuthorizeToWx"},
    {"SuccessToWx", "SuccessToWx  ", "WeChat", "SuccessToWx"},
    {"DefeatedToWx", "DefeatedToWx  ", "WeChat", "DefeatedToWx"},
    {"CaneclToWx", "CaneclToWx  ", "WeChat", "CaneclToWx"},
    {"GetPhoto", "GetPicture  ", "Photo", "GetPhoto"},
    {"PhotoError", nullptr, "Photo", "PhotoError"},
    {"GPS", nullptr, "Weather", "GPSInfo"},
    {"MapError", nullptr, "Weather", "MapError"},
    {"PayCallBack", nullptr, "Pay", "PayCallBack"},
    {"Recharge", nullptr, "Pay", "Recharge"},
    {"ShareinstallInfo", nullptr, "Shareinstall", "GetShareinstallInfo"},
};

}  // namespace

void PlatformMessageManager::OnCreate() {
  for (const Answer& answer : kAnswers) {
    // Each handler keeps its own copy of the row. GetPhoto logs its prefix and text before calling
    // Photo.GetPhoto, while GPS has a null prefix and goes directly to Weather.GPSInfo.
    AddMessageMethod(answer.message, [answer](const std::string& text) {
      if (answer.log_prefix) engine::Log::Info(answer.log_prefix + text);
      core::Util::CallMethod(answer.module, answer.function, {text});
    });
  }
  AddMessageMethod("ReturnWeChatAPPID", [this](const std::string&) { ReturnWeChatAPPID(); });
}

void PlatformMessageManager::ReturnWeChatAPPID() {
  const std::string& id =
      engine::Device::Get().development_build() ? WeChatDebugAppId : WeChatReleaseAppId;
  const HostValue args[] = {id};
  HostActivity::Current().Call("GetWeChatAPPID", args, HostResult::Void);
}

}  // namespace platform
