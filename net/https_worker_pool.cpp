/*
 * Workers sleep until Post queues a job or the destructor sets stopping_, and mutex_ guards the
 * queue between them.
 */
#include "net/https_worker_pool.h"

#include <algorithm>

namespace net {

HttpsWorkerPool::HttpsWorkerPool(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

HttpsWorkerPool::~HttpsWorkerPool() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker about to sleep cannot miss it.
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void HttpsWorkerPool::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void HttpsWorkerPool::Work() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so other workers can take jobs meanwhile; an exception leaving it ends the
    // process.
    job(stopping_);
  }
}

}  // namespace net
