#include "app/dev/source_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace app {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;

bool Hidden(const fs::path& name) {
  return name.filename().string().starts_with(".");
}

}  // namespace

SourceWatcher::SourceWatcher(const std::vector<fs::path>& roots)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
  for (const fs::path& root : roots) WatchTree(root);
}

SourceWatcher::~SourceWatcher() {
  close(fd_);
}

void SourceWatcher::WatchTree(const fs::path& folder) {
  const int wd = inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0)
    throw std::runtime_error("cannot watch " + folder.string() + ": " + std::strerror(errno));
  folders_[wd] = folder;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_directory(ec) && !Hidden(entry.path())) WatchTree(entry.path());
}

void SourceWatcher::ReadEvents() {
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = read(fd_, buffer, sizeof buffer);
    if (length <= 0) return;  // nothing more now (EAGAIN), or the watch is gone
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      auto folder = folders_.find(event->wd);
      if (folder == folders_.end() || event->len == 0) continue;
      const fs::path path = folder->second / event->name;
      if (Hidden(path)) continue;
      if (event->mask & IN_ISDIR) {
        // A new folder is watched too; what it already holds counts as changed.
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          std::error_code ec;
          try {
            WatchTree(path);
          } catch (const std::runtime_error&) {
            continue;  // gone again already
          }
          for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file(ec)) pending_[entry.path()] = 0;
        }
        continue;
      }
      pending_[path] = 0;
    }
  }
}

std::vector<fs::path> SourceWatcher::Poll() {
  for (auto& [path, quiet] : pending_) ++quiet;
  ReadEvents();
  std::vector<fs::path> settled;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second >= kQuietPolls) {
      settled.push_back(it->first);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  return settled;
}

}  // namespace app
