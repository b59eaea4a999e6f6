#pragma once

#include <string>

#include "core/base.h"

namespace platform {

// Receives the native host's later answers (WeChat authorisation and share results, photo,
// location, payment and install information) as named messages to the manager host and hands
// each text, unchanged, to its Lua function; answers the host's request for the WeChat
// application id.
class PlatformMessageManager : public core::Manager {
 public:
  // The WeChat application ids of development and release builds.
  static inline std::string WeChatDebugAppId = "wx5d1b0c7e2f9a3d40";
  static inline std::string WeChatReleaseAppId = "wx8e3f6a2b1c4d9e57";

  // Calls the host's "GetWeChatAPPID" with the id of this build kind.
  void ReturnWeChatAPPID();

 protected:
  void OnCreate() override;
};

}  // namespace platform
