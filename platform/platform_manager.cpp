/*
 * Polls keys from the fixed step and forwards lifecycle events, both through
 * core::Util::CallMethod. Only the key path keeps state: the frame number in handled_frame_.
 * Pause, focus and quit pass straight through.
 */
#include "platform/platform_manager.h"

#include "core/util.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/world.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

bool EscapeOrHomeWentDown() {
  engine::Input& input = engine::Input::Get();
  switch (engine::Device::Get().platform()) {
    case engine::Platform::Editor:
      return kOnWindows && input.GetKeyDown(engine::Key::Escape);
    case engine::Platform::Android:
      return input.GetKeyDown(engine::Key::Escape) || input.GetKeyDown(engine::Key::Home);
    case engine::Platform::Desktop:
    case engine::Platform::IOS:
      break;
  }
  return false;
}

}  // namespace

void PlatformManager::OnFixedStep() {
  const std::int64_t frame = engine::World::Get().clock().frame_count();
  // Several fixed steps can run within one frame and see the same key-down state. After a hit in
  // frame 120, a second step of frame 120 returns here, while frame 121 checks the keys again.
  if (frame == handled_frame_ || !EscapeOrHomeWentDown()) return;
  handled_frame_ = frame;
  core::Util::CallMethod("Platform", "AndroidEscapeOrHome", {});
}

void PlatformManager::OnPause(bool paused) {
  core::Util::CallMethod("Platform", "OnApplicationPause", {paused});
}

void PlatformManager::OnFocus(bool focused) {
  core::Util::CallMethod("Platform", "OnApplicationFocus", {focused});
}

void PlatformManager::OnQuit() {
  core::Util::CallMethod("Platform", "OnApplicationQuit", {});
}

}  // namespace platform
