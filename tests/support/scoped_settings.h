#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace testing_support {

// Process-wide settings (AppConst, UpdateSettings, ...) changed for one test and given back
// their earlier values, last change first, when the object goes: tests then do not depend on
// running in a process of their own.
class ScopedSettings {
 public:
  ScopedSettings() = default;
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;
  ~ScopedSettings() {
    for (auto restore = restores_.rbegin(); restore != restores_.rend(); ++restore) (*restore)();
  }

  // Sets `setting` to `value` until the object goes.
  template <class T, class V>
  void Set(T& setting, V&& value) {
    restores_.emplace_back([&setting, saved = setting]() mutable { setting = std::move(saved); });
    setting = std::forward<V>(value);
  }

 private:
  std::vector<std::function<void()>> restores_;
};

}  // namespace testing_support
