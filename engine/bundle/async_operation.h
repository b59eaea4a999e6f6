#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace engine {

// An operation that runs on a worker thread and is polled from the main thread: the frame loop
// (or a routine awaiting Completion(op)) asks done() once per frame, then reads result().
//
// done() is false at its first call whatever the worker's speed, so an awaiting routine always
// resumes on a later frame, as with every asynchronous operation of the engine; the order of
// events then does not depend on thread timing. The work must not throw (it reports failures in
// its result). Destroying the operation waits for the work to end.
template <class T>
class AsyncOperation {
 public:
  explicit AsyncOperation(std::function<T()> work)
      : future_(std::async(std::launch::async, std::move(work)).share()) {}
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  bool done() const {
    if (!polled_) {
      polled_ = true;
      return false;
    }
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // The result; blocks until the work has finished when called before done() reports it.
  const T& result() const { return future_.get(); }

 private:
  std::shared_future<T> future_;
  mutable bool polled_ = false;
};

}  // namespace engine
