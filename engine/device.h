#pragma once

#include <optional>
#include <string>

namespace engine {

enum class Platform { Desktop, Editor, Android, IOS };
enum class Reachability { NotReachable, CarrierData, LocalArea };

// Parses "desktop", "editor", "android" or "ios"; nullopt for anything else.
std::optional<Platform> ParsePlatform(const std::string& name);
std::string PlatformName(Platform platform);

// What the shell asks of the device it runs on. The platform can be simulated, and network
// reachability overridden, by tests and by the player's options.
class Device {
 public:
  static Device& Get();

  Platform platform() const { return platform_; }
  void set_platform(Platform platform) { platform_ = platform; }
  bool is_mobile() const { return IsPhone(platform_); }
  static bool IsPhone(Platform p) { return p == Platform::Android || p == Platform::IOS; }
  bool is_editor() const { return platform_ == Platform::Editor; }

  // A stable identifier of this device (the machine id where there is one).
  std::string unique_identifier() const;
  void set_unique_identifier(std::string id) { unique_identifier_ = std::move(id); }

  // The network as the device reports it: the override when set, otherwise whether a
  // non-loopback interface is up (reported as a local-area network).
  Reachability reachability() const;
  void set_reachability_override(std::optional<Reachability> value) { override_ = value; }

  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  void set_screen_size(int width, int height);

  bool never_sleep() const { return never_sleep_; }
  void set_never_sleep(bool value) { never_sleep_ = value; }

  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }

  // Whether the running build is a development build (debug settings apply) or a release.
  bool development_build() const { return development_build_; }
  void set_development_build(bool value) { development_build_ = value; }

  // The application package's version text.
  const std::string& app_version() const { return app_version_; }
  void set_app_version(std::string version) { app_version_ = std::move(version); }

 private:
  Platform platform_ = Platform::Desktop;
  mutable std::string unique_identifier_;
  std::optional<Reachability> override_;
  int screen_width_ = 1280;
  int screen_height_ = 720;
  bool never_sleep_ = false;
  bool development_build_ = false;
  int target_frame_rate_ = 60;
  std::string app_version_ = "1.8";
};

// Every setting of the device as it was when the object was made, given back when it goes: code
// that simulates another device (a test, say) leaves the process's device as it found it.
class ScopedDevice {
 public:
  ScopedDevice() : saved_(Device::Get()) {}
  ~ScopedDevice() { Device::Get() = saved_; }
  ScopedDevice(const ScopedDevice&) = delete;
  ScopedDevice& operator=(const ScopedDevice&) = delete;

 private:
  Device saved_;
};

}  // namespace engine
