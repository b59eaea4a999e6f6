#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "content/thread_event.h"

namespace content {

// A manager's downloads through the background file worker during one update run: which files
// the worker has reported finished (`downloadFiles`) or failed, and when it last said anything.
// The worker reports downloads one after another in the order they were queued, so the first
// notice after one download's end belongs to the next one queued: the tracker tells its owner
// then (`on_start`), before any listener hears of that download. Held by shared pointer so the
// worker's handler never outlives it.
class DownloadTracker : public std::enable_shared_from_this<DownloadTracker> {
 public:
  // Queues the job "UpdateDownload" (location `url`, local path `file`, the body's MD5 and, when
  // known, its size) with OnThreadCompleted as the worker's handler. False, with an error
  // logged, when there is no worker.
  bool BeginDownload(const std::string& url, const std::string& file, const std::string& md5,
                     std::optional<unsigned long long> size);
  // The worker's handler: records finished and failed downloads; other notices only show that
  // the worker is alive. When a download fails, the ones queued after it are cancelled, so that
  // nothing is heard of them before it has been tried again.
  void OnThreadCompleted(const NotiData& data);
  // Called with the local path of a queued download when the first notice about it arrives.
  void set_on_start(std::function<void(const std::string& file)> on_start) {
    on_start_ = std::move(on_start);
  }
  bool IsDownOK(const std::string& file) const;
  bool IsDownFailed(const std::string& file) const;
  // Seconds since the last notice or the last BeginDownload.
  double SecondsSinceLastNotice() const;
  // Forgets an earlier failure of the file, before it is tried again.
  void ForgetFailure(const std::string& file);
  // Cancels every download queued and still awaited.
  void CancelQueued();
  // Empties the record at the end of a run.
  void Clear();
  const std::vector<std::string>& downloadFiles() const { return downloadFiles_; }

  // Queues the job "ABORT_DOWNLOAD" with no handler: the downloads queued and in flight are
  // cancelled.
  static void AbortDownload();

 private:
  std::vector<std::string> downloadFiles_;
  std::unordered_set<std::string> finished_;
  std::unordered_set<std::string> failed_;
  // Downloads queued and not yet ended, in queue order; whether the first has been heard of.
  std::deque<std::string> awaited_;
  bool first_heard_ = false;
  std::function<void(const std::string&)> on_start_;
  std::chrono::steady_clock::time_point last_notice_ = std::chrono::steady_clock::now();
};

}  // namespace content
