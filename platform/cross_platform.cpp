/*
 * Maps the platform the engine device reports to a concrete Platform object, and builds the shared
 * holder around that object on the first request.
 */
#include "platform/cross_platform.h"

#include "engine/device.h"
#include "platform/android_platform.h"
#include "platform/ios_platform.h"
#include "platform/pc_platform.h"

namespace platform {
namespace {

std::shared_ptr<Platform> ForRunningPlatform() {
  switch (engine::Device::Get().platform()) {
    case engine::Platform::Android:
      return std::make_shared<AndroidPlatform>();
    case engine::Platform::IOS:
      return std::make_shared<IOSPlatform>();
    // Desktop and the editor leave the switch and meet the PCPlatform return below, which also
    // answers for a value outside the listed ones.
    case engine::Platform::Desktop:
    case engine::Platform::Editor:
      break;
  }
  return std::make_shared<PCPlatform>();
}

}  // namespace

CrossPlatform::CrossPlatform() : mCrossPlatForm(ForRunningPlatform()) {}

const std::shared_ptr<CrossPlatform>& CrossPlatform::Inst() {
  if (!instance) instance = std::make_shared<CrossPlatform>();
  return instance;
}

}  // namespace platform
