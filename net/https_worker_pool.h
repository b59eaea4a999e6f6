#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace net {

// A fixed number of worker threads running queued jobs in order of arrival. Jobs are told
// through `stopping` when the pool is going away, so a long request can give up early.
class HttpsWorkerPool {
 public:
  using Job = std::function<void(const std::atomic<bool>& stopping)>;

  explicit HttpsWorkerPool(int threads);
  // Drops the jobs not started, tells the running ones to stop and waits for them.
  ~HttpsWorkerPool();
  HttpsWorkerPool(const HttpsWorkerPool&) = delete;
  HttpsWorkerPool& operator=(const HttpsWorkerPool&) = delete;

  void Post(Job job);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace net
