#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace app {

// Watches folder trees for files written, created, moved in or removed (Linux inotify, polled
// without blocking). A burst of changes comes out once: a file is reported when it has had no
// further event for `kQuietPolls` polls, each file once however often it changed.
class SourceWatcher {
 public:
  static constexpr int kQuietPolls = 2;

  // Throws std::runtime_error when the trees cannot be watched.
  explicit SourceWatcher(const std::vector<std::filesystem::path>& roots);
  ~SourceWatcher();
  SourceWatcher(const SourceWatcher&) = delete;
  SourceWatcher& operator=(const SourceWatcher&) = delete;

  // The files whose changes have settled since the last poll, sorted.
  std::vector<std::filesystem::path> Poll();

 private:
  void WatchTree(const std::filesystem::path& folder);
  void ReadEvents();

  int fd_ = -1;
  std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
  std::map<std::filesystem::path, int> pending_;  // file -> polls without an event
};

}  // namespace app
