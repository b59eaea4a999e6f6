/*
 * Supplies the desktop platform's few real bodies: decoding goes straight to core, and the
 * validate token is delivered by a coroutine started on the caller's component.
 */
#include "platform/pc_platform.h"

#include <stdexcept>

#include "core/text_encoding.h"
#include "engine/component.h"
#include "engine/log.h"

namespace platform {

std::string PCPlatform::GB18030Encoding(std::span<const std::uint8_t> code) {
  return core::DecodeGB18030(code);
}

void PCPlatform::GetShareinstallInfo() {
  engine::Log::Info("PCPlatform");
}

void PCPlatform::StartGetValidateToken(engine::Behaviour* target, OnValidateToken func) {
  if (!target)
    throw std::invalid_argument("StartGetValidateToken: no component to run the routine on");
  target->StartRoutine(GetValidateToken(std::move(func)));
}

// func is taken by value, so the coroutine frame keeps it alive across the wait.
engine::Routine PCPlatform::GetValidateToken(OnValidateToken func) {
  co_await engine::Seconds{1.0};
  if (func) func(GetDeviceInfo());
}

}  // namespace platform
