#include "platform/ios_platform.h"

#include "engine/log.h"

namespace platform {

std::int32_t IOSPlatform::AppVestInit() {
  engine::Log::Error("AppVestInit Wrong");
  return -1;
}

std::string IOSPlatform::GetServerIPAndPort(std::string_view host, std::int32_t port) {
  engine::Log::Error("GetServerIPAndPort Wrong");
  return {};
}

std::string IOSPlatform::GetClientIP() {
  engine::Log::Error("GetClientIP Wrong");
  return {};
}

}  // namespace platform
