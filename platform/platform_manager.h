#pragma once

#include <cstdint>

#include "core/base.h"

namespace platform {

// Turns the device's back and home keys and the application's pause, focus and quit into calls
// of the Lua table "Platform".
class PlatformManager : public core::Manager {
 protected:
  // The key check: Escape in the desktop editor on Windows; Escape (the back key) or Home on
  // Android. One key press makes one call, however many fixed steps its frame has.
  void OnFixedStep() override;
  void OnPause(bool paused) override;
  void OnFocus(bool focused) override;
  void OnQuit() override;

 private:
  std::int64_t handled_frame_ = -1;
};

}  // namespace platform
