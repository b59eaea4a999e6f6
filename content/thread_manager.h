#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "content/thread_event.h"
#include "core/base.h"

namespace engine {
class WebRequest;
}

namespace content {

// The background file worker: one thread that takes jobs from a queue every millisecond and runs
// downloads as asynchronous transfers. Progress and completion come back on the main thread,
// first to the completion handler of the latest job, then as messages to every view.
class ThreadManager : public core::Manager {
 public:
  using Handler = std::function<void(const NotiData&)>;

  ThreadManager() = default;
  // Stops the worker when the manager goes without its destroy hook (at process exit).
  ~ThreadManager() override;

  // Replaces the completion handler with `func` (which may be empty) and queues `ev`.
  void AddEvent(const ThreadEvent& ev, Handler func);
  // Delivers a notice on the main thread: to the handler, then as the message data.evName.
  void OnSyncEvent(const NotiData& data);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // The download in flight, shared with the transfer's callbacks so they stay valid however
  // long the transfer outlives the job that started it. Guarded by m_lockObject.
  struct InFlight {
    std::string m_CurrDownFile;
    std::shared_ptr<engine::WebRequest> curClient;
    std::uint64_t id = 0;
  };

  void Run();
  void Stop();
  void RunJob(const ThreadEvent& ev);
  void StartDownload(const ThreadEvent& ev);
  void CancelDownload();
  void Post(NotiData data) const;

  static inline std::mutex m_lockObject;
  static inline std::deque<ThreadEvent> m_Events;
  static inline Handler m_Func;

  std::shared_ptr<InFlight> in_flight_ = std::make_shared<InFlight>();
  std::function<void(const NotiData&)> m_SyncEvent;
  std::thread m_Thread;
  std::atomic<bool> stopping_{false};
};

}  // namespace content
