#include "content/thread_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <stdexcept>
#include <variant>

#include "content/file_list.h"
#include "content/update_settings.h"
#include "core/facade.h"
#include "core/loom.h"
#include "core/message.h"
#include "engine/log.h"
#include "engine/web/web_request.h"

namespace content {
namespace {

std::string TextParameter(const ThreadEvent& ev, size_t index, const char* what) {
  if (index >= ev.evParams.size() || !std::holds_alternative<std::string>(ev.evParams[index]))
    throw std::runtime_error("the job " + ev.Key + " needs " + what + " as text at parameter " +
                             std::to_string(index + 1));
  return Trim(std::get<std::string>(ev.evParams[index]));
}

// The most a download may bring: the optional size parameter (a number or decimal text, the
// list entry's "size"), never more than the deployment's cap.
std::uint64_t DownloadLimit(const ThreadEvent& ev, size_t index) {
  const std::uint64_t cap = UpdateSettings::max_download_bytes;
  if (index >= ev.evParams.size()) return cap;
  const core::ScriptValue& value = ev.evParams[index];
  std::optional<unsigned long long> size;
  if (const auto* number = std::get_if<double>(&value); number && *number >= 0 && *number < 1e18)
    size = static_cast<unsigned long long>(*number);
  else if (const auto* text = std::get_if<std::string>(&value))
    size = ParseSize(*text);
  if (!size)
    throw std::runtime_error("the job " + ev.Key + " needs a size in bytes at parameter " +
                             std::to_string(index + 1));
  return std::min<std::uint64_t>(*size, cap);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsDownload(const ThreadEvent& ev) {
  return ev.Key == core::NotiConst::UPDATE_DOWNLOAD;
}

}  // namespace

struct ThreadManager::Downloads : std::enable_shared_from_this<Downloads> {
  // Hands a notice of download `seq` (0: not a download) to the main thread; it runs on the
  // next frame, after every notice posted before it.
  using Post = std::function<void(std::uint64_t seq, std::optional<NotiData>, bool last)>;

  // One download in flight.
  struct InFlight {
    std::string m_CurrDownFile;
    std::shared_ptr<engine::WebRequest> curClient;
  };

  explicit Downloads(Post post) : post(std::move(post)) {}

  // Runs the queued jobs in order while the next one can start: a download waits at the head
  // of the queue while the most allowed are in flight. Called with m_lockObject held, by the
  // worker loop and whenever a download ends.
  void RunDueJobs() {
    const size_t most = static_cast<size_t>(std::max(1, UpdateSettings::downloads_in_flight));
    while (!m_Events.empty()) {
      if (IsDownload(m_Events.front().ev) && in_flight.size() >= most) return;
      const Job job = std::move(m_Events.front());
      m_Events.pop_front();
      try {
        RunJob(job);
      } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        if (job.seq) post(job.seq, std::nullopt, true);  // later downloads are not held for it
      }
    }
  }

  void RunJob(const Job& job) {
    const ThreadEvent& ev = job.ev;
    if (ev.Key == core::NotiConst::UPDATE_EXTRACT) {
      engine::Log::Warning("Thread evParams: >>" + std::to_string(ev.evParams.size()));
      post(0, NotiData(core::NotiConst::UPDATE_DOWNLOAD, {}), false);
    } else if (IsDownload(ev)) {
      Start(job.seq, ev);
    } else if (ev.Key == core::NotiConst::ABORT_DOWNLOAD) {
      CancelAll();
    }
  }

  void Start(std::uint64_t seq, const ThreadEvent& ev) {
    const std::string location = TextParameter(ev, 0, "a location");
    const std::string path = TextParameter(ev, 1, "a local path");
    const std::string md5 = ev.evParams.size() > 2 ? Lower(TextParameter(ev, 2, "an MD5")) : "";

    engine::WebRequestOptions options = UpdateSettings::WebOptions(DownloadLimit(ev, 3));
    options.download_to = path;
    options.expected_md5 = md5;
    auto last_percent = std::make_shared<std::atomic<int>>(-1);
    options.on_progress = [post = post, seq, last_percent](const engine::WebProgress& progress) {
      if (progress.total == 0) return;  // nothing announced yet: no fraction to report
      const int percent = static_cast<int>(progress.received * 100 / progress.total);
      if (last_percent->exchange(percent) == percent) return;
      post(seq, NotiData(core::NotiConst::UPDATE_PROGRESS, static_cast<float>(percent / 100.0)),
           false);
    };
    options.on_finish = [post = post, weak = weak_from_this(), seq, path,
                         last_percent](const std::string& error) {
      auto self = weak.lock();
      std::unique_lock lock(m_lockObject, std::defer_lock);
      if (self) {
        lock.lock();
        self->in_flight.erase(seq);
      }
      if (!error.empty()) {
        engine::Log::Error(error + " (download to " + path + ")");
        post(seq, NotiData(kUpdateDownloadFailed, path), true);
      } else {
        if (last_percent->exchange(100) != 100)
          post(seq, NotiData(core::NotiConst::UPDATE_PROGRESS, 1.0f), false);
        post(seq, NotiData(core::NotiConst::UPDATE_DOWNLOAD, path), true);
      }
      if (self && !self->stopping) self->RunDueJobs();
    };
    // The entry is in place before the transfer can end and remove it: this thread holds the
    // lock that its end takes.
    InFlight& download = in_flight[seq];
    download.m_CurrDownFile = path;
    download.curClient = engine::WebRequest::Get(location, std::move(options));
  }

  // Cancels every download in flight; a cancelled download posts no notice.
  void CancelAll() {
    for (auto& [seq, download] : in_flight) download.curClient->Cancel();
    in_flight.clear();
  }

  const Post post;
  bool stopping = false;                        // guarded by m_lockObject
  std::map<std::uint64_t, InFlight> in_flight;  // guarded by m_lockObject
};

ThreadManager::ThreadManager() = default;

void ThreadManager::OnCreate() {
  {
    // Downloads numbered before this manager existed will never report to it.
    std::lock_guard lock(m_lockObject);
    order_.DropBefore(next_seq_);
  }
  downloads_ =
      std::make_shared<Downloads>([self = engine::Ref<ThreadManager>(this)](
                                      std::uint64_t seq, std::optional<NotiData> data, bool last) {
        core::Loom::QueueOnMainThread([self, seq, data = std::move(data), last]() mutable {
          if (ThreadManager* manager = self.get()) manager->Deliver(seq, std::move(data), last);
        });
      });
  m_Thread = std::thread([this] { Run(); });
}

ThreadManager::~ThreadManager() {
  Stop();
}

void ThreadManager::OnDestroy() {
  Stop();
}

void ThreadManager::Stop() {
  stopping_ = true;
  if (m_Thread.joinable()) m_Thread.join();
  if (!downloads_) return;
  std::lock_guard lock(m_lockObject);
  downloads_->stopping = true;
  downloads_->CancelAll();
}

void ThreadManager::AddEvent(const ThreadEvent& ev, Handler func) {
  std::lock_guard lock(m_lockObject);
  m_Func = std::move(func);
  Job job{ev, 0};
  if (IsDownload(ev)) {
    job.seq = next_seq_++;
  } else if (ev.Key == core::NotiConst::ABORT_DOWNLOAD) {
    // Every download queued so far ends here: those not started never start, and what those in
    // flight still report is dropped (the job itself cancels them on the worker).
    std::erase_if(m_Events, [](const Job& queued) { return queued.seq != 0; });
    order_.DropBefore(next_seq_);
  }
  m_Events.push_back(std::move(job));
}

void ThreadManager::Deliver(std::uint64_t seq, std::optional<NotiData> data, bool last) {
  if (seq == 0) {
    if (data) OnSyncEvent(*data);
    return;
  }
  order_.Accept(seq, std::move(data), last,
                [this](const NotiData& notice) { OnSyncEvent(notice); });
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
  Handler handler;
  {
    std::lock_guard lock(m_lockObject);
    handler = m_Func;
  }
  if (handler) handler(data);
  facade().SendMessageCommand(data.evName, data.evParam);
}

void ThreadManager::Run() {
  using namespace std::chrono_literals;
  while (!stopping_) {
    {
      std::lock_guard lock(m_lockObject);
      downloads_->RunDueJobs();
    }
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace content
