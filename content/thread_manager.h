#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "content/notice_order.h"
#include "content/thread_event.h"
#include "core/base.h"

namespace content {

// The background file worker: one thread that takes jobs from a queue every millisecond and runs
// downloads as asynchronous transfers, up to UpdateSettings::downloads_in_flight at once (the
// next queued download starts as soon as one ends). Progress and completion come back on the
// main thread, first to the completion handler of the latest job, then as messages to every
// view, one download's notices after another in the order the downloads were queued.
class ThreadManager : public core::Manager {
 public:
  using Handler = std::function<void(const NotiData&)>;

  ThreadManager();
  // Stops the worker when the manager goes without its destroy hook (at process exit).
  ~ThreadManager() override;

  // Replaces the completion handler with `func` (which may be empty) and queues `ev`. An
  // "ABORT_DOWNLOAD" also drops the downloads queued before it, and their notices still to come.
  void AddEvent(const ThreadEvent& ev, Handler func);
  // Delivers a notice on the main thread: to the handler, then as the message data.evName.
  void OnSyncEvent(const NotiData& data);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // A queued job; downloads are numbered from 1 in queue order (0 for other jobs).
  struct Job {
    ThreadEvent ev;
    std::uint64_t seq = 0;
  };
  // The downloads in flight, shared with the transfers' callbacks so they stay valid however
  // long a transfer outlives the manager.
  struct Downloads;

  void Run();
  void Stop();
  // A download's notice arriving on the main thread, put back in queue order.
  void Deliver(std::uint64_t seq, std::optional<NotiData> data, bool last);

  static inline std::mutex m_lockObject;
  static inline std::deque<Job> m_Events;
  static inline Handler m_Func;
  static inline std::uint64_t next_seq_ = 1;  // guarded by m_lockObject

  std::shared_ptr<Downloads> downloads_;
  NoticeOrder order_;
  std::thread m_Thread;
  std::atomic<bool> stopping_{false};
};

}  // namespace content
