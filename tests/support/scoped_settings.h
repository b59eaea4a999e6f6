#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/paths.h"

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

// The folders of engine::Paths as they were when the object was made, given back when it goes;
// the test sets them as it likes in between.
class ScopedPaths {
 public:
  ScopedPaths()
      : data_(engine::Paths::Get().data_folder()),
        persistent_(engine::Paths::Get().persistent_folder()),
        shipped_(engine::Paths::Get().shipped_content_folder()) {}
  ScopedPaths(const ScopedPaths&) = delete;
  ScopedPaths& operator=(const ScopedPaths&) = delete;
  ~ScopedPaths() {
    engine::Paths::Get().set_data_folder(data_);
    engine::Paths::Get().set_persistent_folder(persistent_);
    engine::Paths::Get().set_shipped_content_folder(shipped_);
  }

 private:
  std::string data_;
  std::string persistent_;
  std::string shipped_;
};

}  // namespace testing_support
