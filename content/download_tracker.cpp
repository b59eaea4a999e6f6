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

bool Holds(const std::vector<std::string>& files, const std::string& file) {
  return std::find(files.begin(), files.end(), file) != files.end();
}

std::string PathOf(const NotiData& data) {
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
  last_notice_ = std::chrono::steady_clock::now();
  ThreadEvent ev;
  ev.Key = core::NotiConst::UPDATE_DOWNLOAD;
  ev.evParams.emplace_back(url);
  ev.evParams.emplace_back(file);
  ev.evParams.emplace_back(md5);
  if (size) ev.evParams.emplace_back(static_cast<double>(*size));
  worker->AddEvent(ev, [weak = weak_from_this()](const NotiData& data) {
    if (auto tracker = weak.lock()) tracker->OnThreadCompleted(data);
  });
  return true;
}

void DownloadTracker::OnThreadCompleted(const NotiData& data) {
  last_notice_ = std::chrono::steady_clock::now();
  if (data.evName == core::NotiConst::UPDATE_DOWNLOAD)
    downloadFiles_.push_back(PathOf(data));
  else if (data.evName == kUpdateDownloadFailed)
    failed_.push_back(PathOf(data));
}

bool DownloadTracker::IsDownOK(const std::string& file) const {
  return Holds(downloadFiles_, file);
}

bool DownloadTracker::IsDownFailed(const std::string& file) const {
  return Holds(failed_, file);
}

double DownloadTracker::SecondsSinceLastNotice() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - last_notice_).count();
}

void DownloadTracker::ForgetFailure(const std::string& file) {
  std::erase(failed_, file);
}

void DownloadTracker::Clear() {
  downloadFiles_.clear();
  failed_.clear();
}

void DownloadTracker::AbortDownload() {
  if (ThreadManager* worker = Worker()) {
    ThreadEvent ev;
    ev.Key = core::NotiConst::ABORT_DOWNLOAD;
    worker->AddEvent(ev, nullptr);
  }
}

}  // namespace content
