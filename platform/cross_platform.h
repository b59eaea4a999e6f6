#pragma once

#include <memory>

#include "platform/platform.h"

namespace platform {

// Holds the platform implementation of the running (or simulated) device, chosen once when the
// holder is made: AndroidPlatform on Android, IOSPlatform on iOS, PCPlatform elsewhere.
class CrossPlatform {
 public:
  CrossPlatform();

  // The process's holder, made on first use and kept until the process ends.
  static const std::shared_ptr<CrossPlatform>& Inst();
  // The chosen implementation, of its concrete class.
  const std::shared_ptr<Platform>& PlatFormInstance() const { return mCrossPlatForm; }

 private:
  std::shared_ptr<Platform> mCrossPlatForm;
  static inline std::shared_ptr<CrossPlatform> instance;
};

}  // namespace platform
