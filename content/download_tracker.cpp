/*
 * Queues downloads with the worker and turns its notices into sets of finished and failed paths
 * that callers poll. `awaited_` keeps the paths in queue order, and its front is the file the next
 * notices are taken to concern. A finish or failure of the front file moves the queue on; a
 * failure also cancels everything behind it.
 */
#include "content/download_tracker.h"

#include <algorithm>
#include <any>

#include "content/thread_manager.h"
#include "core/facade.h"
#include "core/message.h"
#include "engine/log.h"

namespace content {
namespace {

ThreadManager* Worker() {
  return core::AppFacade::Instance().GetManager<ThreadManager>("ThreadManager");
}

std::string PathOf(const NotiData& data) {
  // The pointer form of any_cast yields null for a parameter that is not a string, where the
  // reference form would throw.
  const auto* path = std::any_cast<std::string>(&data.evParam);
  return path ? *path : std::string();
}

}  // namespace

bool DownloadTracker::BeginDownload(const std::string& url, const std::string& file,
                                    const std::string& md5,
                                    std::optional<unsigned long long> size) {
  ThreadManager* worker = Worker();
  if (!worker) {
    engine::Log::Error("no ThreadManager is registered; " + url + " cannot be downloaded");
    return false;
  }
  // Restarts the silence clock, so idle time before this job does not count against it.
  last_notice_ = std::chrono::steady_clock::now();
  ThreadEvent ev;
  ev.Key = core::NotiConst::UPDATE_DOWNLOAD;
  ev.evParams.emplace_back(url);
  ev.evParams.emplace_back(file);
  ev.evParams.emplace_back(md5);
  if (size) ev.evParams.emplace_back(static_cast<double>(*size));
  // Recorded before the job is handed over, so a notice that comes at once already finds its file
  // here.
  awaited_.push_back(file);
  // The weak pointer lets notices outlive the tracker harmlessly, but it requires the tracker to
  // be owned by a shared_ptr.
  worker->AddEvent(ev, [weak = weak_from_this()](const NotiData& data) {
    if (auto tracker = weak.lock()) tracker->OnThreadCompleted(data);
  });
  return true;
}

void DownloadTracker::OnThreadCompleted(const NotiData& data) {
  last_notice_ = std::chrono::steady_clock::now();
  const bool finished = data.evName == core::NotiConst::UPDATE_DOWNLOAD;
  const bool failed = data.evName == kUpdateDownloadFailed;
  if (!finished && !failed && data.evName != core::NotiConst::UPDATE_PROGRESS) return;
  // Progress notices are not read for a path, so the first notice is credited to the front file. A
  // file whose first notice is already its finish is announced too, before it is recorded as
  // finished.
  if (!awaited_.empty() && !first_heard_) {
    first_heard_ = true;
    if (on_start_) on_start_(awaited_.front());
  }
  if (!finished && !failed) return;
  const std::string path = PathOf(data);
  if (finished) {
    downloadFiles_.push_back(path);
    finished_.insert(path);
  } else {
    failed_.insert(path);
  }
  // A result for any other path, such as one from a cancelled job, is recorded without moving the
  // queue.
  if (awaited_.empty() || awaited_.front() != path) return;
  awaited_.pop_front();
  first_heard_ = false;
  // The failed file is already popped, so if it was the last one no abort is sent.
  if (failed) CancelQueued();
}

bool DownloadTracker::IsDownOK(const std::string& file) const {
  return finished_.count(file) > 0;
}

bool DownloadTracker::IsDownFailed(const std::string& file) const {
  return failed_.count(file) > 0;
}

double DownloadTracker::SecondsSinceLastNotice() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - last_notice_).count();
}

void DownloadTracker::ForgetFailure(const std::string& file) {
  // Needed before a retry, or the next poll would take the old failure for a new one.
  failed_.erase(file);
}

void DownloadTracker::CancelQueued() {
  if (awaited_.empty()) return;
  awaited_.clear();
  first_heard_ = false;
  AbortDownload();
}

void DownloadTracker::Clear() {
  // Forgets all state locally; unlike CancelQueued, it sends the worker no abort.
  downloadFiles_.clear();
  finished_.clear();
  failed_.clear();
  awaited_.clear();
  first_heard_ = false;
}

void DownloadTracker::AbortDownload() {
  if (ThreadManager* worker = Worker()) {
    ThreadEvent ev;
    ev.Key = core::NotiConst::ABORT_DOWNLOAD;
    worker->AddEvent(ev, nullptr);
  }
}

}  // namespace content
