#pragma once

#include <memory>
#include <utility>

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
  friend class ScopedCrossPlatform;
  std::shared_ptr<Platform> mCrossPlatForm;
  static inline std::shared_ptr<CrossPlatform> instance;
};

// The process's holder as it was, given back when the object goes. In between, the next read
// makes a holder afresh for the platform of that moment: code that simulates another device for a
// while (a test, say) gets that device's implementation and leaves the process's as it was.
class ScopedCrossPlatform {
 public:
  ScopedCrossPlatform() : saved_(std::exchange(CrossPlatform::instance, nullptr)) {}
  ~ScopedCrossPlatform() { CrossPlatform::instance = std::move(saved_); }
  ScopedCrossPlatform(const ScopedCrossPlatform&) = delete;
  ScopedCrossPlatform& operator=(const ScopedCrossPlatform&) = delete;

 private:
  std::shared_ptr<CrossPlatform> saved_;
};

}  // namespace platform
