#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/thread_event.h"

namespace content {

// A manager's downloads through the background file worker during one update run: which files
// the worker has reported finished (`downloadFiles`) or failed, and when it last said anything.
// Held by shared pointer so the worker's handler never outlives it.
class DownloadTracker : public std::enable_shared_from_this<DownloadTracker> {
 public:
  // Queues the job "UpdateDownload" (location `url`, local path `file`, the body's MD5 and, when
  // known, its size) with OnThreadCompleted as the worker's handler. False, with an error
  // logged, when there is no worker.
  bool BeginDownload(const std::string& url, const std::string& file, const std::string& md5,
                     std::optional<unsigned long long> size);
  // The worker's handler: records finished and failed downloads; other notices only show that
  // the worker is alive.
  void OnThreadCompleted(const NotiData& data);
  bool IsDownOK(const std::string& file) const;
  bool IsDownFailed(const std::string& file) const;
  // Seconds since the last notice or the last BeginDownload.
  double SecondsSinceLastNotice() const;
  // Forgets an earlier failure of the file, before it is tried again.
  void ForgetFailure(const std::string& file);
  // Empties the record at the end of a run.
  void Clear();
  const std::vector<std::string>& downloadFiles() const { return downloadFiles_; }

  // Queues the job "ABORT_DOWNLOAD" with no handler: the download in flight is cancelled.
  static void AbortDownload();

 private:
  std::vector<std::string> downloadFiles_;
  std::vector<std::string> failed_;
  std::chrono::steady_clock::time_point last_notice_ = std::chrono::steady_clock::now();
};

}  // namespace content
