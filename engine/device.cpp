/*
 * Answers questions about the device from simulated or overridden values first and the system
 * second. The identifier is settled at first use and cached in a mutable member, which is why a
 * const method can write it. Its sources are tried in order: a value already set, the machine id
 * file, the stored preference, and finally a random one that is stored for later runs.
 */
#include "engine/device.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <fstream>
#include <random>

#include "engine/prefs.h"

namespace engine {

std::optional<Platform> ParsePlatform(const std::string& name) {
  if (name == "desktop") return Platform::Desktop;
  if (name == "editor") return Platform::Editor;
  if (name == "android") return Platform::Android;
  if (name == "ios") return Platform::IOS;
  return std::nullopt;
}

std::string PlatformName(Platform platform) {
  switch (platform) {
    case Platform::Desktop:
      return "desktop";
    case Platform::Editor:
      return "editor";
    case Platform::Android:
      return "android";
    case Platform::IOS:
      return "ios";
  }
  return "desktop";
}

Device& Device::Get() {
  static Device device;
  return device;
}

std::string Device::unique_identifier() const {
  if (!unique_identifier_.empty()) return unique_identifier_;
  std::ifstream machine_id("/etc/machine-id");
  // A file that cannot be opened leaves the string empty, which leads to the stored id.
  std::getline(machine_id, unique_identifier_);
  if (unique_identifier_.empty()) {
    // No machine id: make one up once and keep it in the store.
    const std::string key = "engine.device_id";
    unique_identifier_ = Prefs::Get().GetString(key);
    if (unique_identifier_.empty()) {
      std::random_device rd;
      static const char* hex = "0123456789abcdef";
      // 40 hex digits of 4 bits each.
      for (int i = 0; i < 40; ++i) unique_identifier_ += hex[rd() % 16];
      Prefs::Get().SetString(key, unique_identifier_);
    }
  }
  return unique_identifier_;
}

Reachability Device::reachability() const {
  if (override_) return *override_;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::NotReachable;
  bool up = false;
  // Interfaces without an address are skipped. An interface that is up counts as a local network,
  // so CarrierData can come only from the override.
  for (ifaddrs* a = list; a; a = a->ifa_next)
    if ((a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK) && a->ifa_addr) up = true;
  freeifaddrs(list);
  return up ? Reachability::LocalArea : Reachability::NotReachable;
}

void Device::set_screen_size(int width, int height) {
  // Each side is judged alone: (0, 900) changes just the height.
  if (width > 0) screen_width_ = width;
  if (height > 0) screen_height_ = height;
}

}  // namespace engine
