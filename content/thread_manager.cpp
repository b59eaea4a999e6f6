#include "content/thread_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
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

using SyncEvent = std::function<void(const NotiData&)>;

// Hands a notice to the main thread; it runs on the next frame, after every notice posted
// before it.
void PostTo(const SyncEvent& sync, NotiData data) {
  core::Loom::QueueOnMainThread([sync, data = std::move(data)] { sync(data); });
}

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

}  // namespace

void ThreadManager::OnCreate() {
  m_SyncEvent = [self = engine::Ref<ThreadManager>(this)](const NotiData& data) {
    if (ThreadManager* manager = self.get()) manager->OnSyncEvent(data);
  };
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
  std::lock_guard lock(m_lockObject);
  CancelDownload();
}

void ThreadManager::AddEvent(const ThreadEvent& ev, Handler func) {
  std::lock_guard lock(m_lockObject);
  m_Func = std::move(func);
  m_Events.push_back(ev);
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
      if (!m_Events.empty()) {
        const ThreadEvent ev = std::move(m_Events.front());
        m_Events.pop_front();
        try {
          RunJob(ev);
        } catch (const std::exception& e) {
          engine::Log::Error(e.what());
        }
      }
    }
    std::this_thread::sleep_for(1ms);
  }
}

void ThreadManager::RunJob(const ThreadEvent& ev) {
  if (ev.Key == core::NotiConst::UPDATE_EXTRACT) {
    engine::Log::Warning("Thread evParams: >>" + std::to_string(ev.evParams.size()));
    Post(NotiData(core::NotiConst::UPDATE_DOWNLOAD, {}));
  } else if (ev.Key == core::NotiConst::UPDATE_DOWNLOAD) {
    StartDownload(ev);
  } else if (ev.Key == core::NotiConst::ABORT_DOWNLOAD) {
    CancelDownload();
  }
}

void ThreadManager::StartDownload(const ThreadEvent& ev) {
  const std::string location = TextParameter(ev, 0, "a location");
  const std::string path = TextParameter(ev, 1, "a local path");
  const std::string md5 = ev.evParams.size() > 2 ? Lower(TextParameter(ev, 2, "an MD5")) : "";

  InFlight& in_flight = *in_flight_;
  in_flight.m_CurrDownFile = path;
  const std::uint64_t id = ++in_flight.id;

  engine::WebRequestOptions options = UpdateSettings::WebOptions(DownloadLimit(ev, 3));
  options.download_to = path;
  options.expected_md5 = md5;
  auto last_percent = std::make_shared<std::atomic<int>>(-1);
  const SyncEvent sync = m_SyncEvent;
  options.on_progress = [sync, last_percent](const engine::WebProgress& progress) {
    if (progress.total == 0) return;  // nothing announced yet: no fraction to report
    const int percent = static_cast<int>(progress.received * 100 / progress.total);
    if (last_percent->exchange(percent) == percent) return;
    PostTo(sync, NotiData(core::NotiConst::UPDATE_PROGRESS, static_cast<float>(percent / 100.0)));
  };
  // The notice carries this transfer's own path: a later job may already have replaced
  // m_CurrDownFile by the time this one ends.
  options.on_finish = [sync, weak = std::weak_ptr(in_flight_), id, path,
                       last_percent](const std::string& error) {
    if (auto state = weak.lock()) {
      std::lock_guard lock(m_lockObject);
      if (state->id == id) state->curClient.reset();
    }
    if (!error.empty()) {
      engine::Log::Error(error + " (download to " + path + ")");
      PostTo(sync, NotiData(kUpdateDownloadFailed, path));
      return;
    }
    if (last_percent->exchange(100) != 100)
      PostTo(sync, NotiData(core::NotiConst::UPDATE_PROGRESS, 1.0f));
    PostTo(sync, NotiData(core::NotiConst::UPDATE_DOWNLOAD, path));
  };
  in_flight.curClient = engine::WebRequest::Get(location, std::move(options));
}

void ThreadManager::CancelDownload() {
  if (!in_flight_->curClient) return;
  in_flight_->curClient->Cancel();
  in_flight_->curClient.reset();
}

void ThreadManager::Post(NotiData data) const {
  PostTo(m_SyncEvent, std::move(data));
}

}  // namespace content
